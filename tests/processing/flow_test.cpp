// The pass as a whole: log-only passes, the choice of log writer, the reset
// that ends every pass, passes nested from handlers and their bound, and the
// host strings a pass leaves behind (none).
#include <functional>
#include <string>
#include <vector>

#include "control/control.h"
#include "pass_fixture.h"
#include "processing/diagnostics.h"
#include "processing/processing.h"
#include "record/errctl.h"
#include "record/model.h"
#include "vbhost/testing.h"

namespace processing_test {
namespace {

using win::IDABORT;
using win::IDOK;
using win::IDRETRY;
using win::IDYES;

constexpr char kLogOnlyLine[] = "This is an Application Log Message only. No user response!";
constexpr char kDefaultTitle[] = "User Log Field:";

int64_t Integer(dizez::Control& c, const char* name) {
  return std::get<int64_t>(c.Get(name));
}

// A LogOnly pass fires ErrorLogSet and logs with action 2; nothing else, and
// the outputs of the earlier error stay.
TEST_F(PassTest, LogOnlyPassFiresErrorLogSetAndLogs) {
  Script({IDYES});
  ctl().Set("ErrorLevelOVD", int64_t{12});
  Raise(4);
  ASSERT_EQ(Integer(ctl(), "ErrorResult"), 16);
  ASSERT_EQ(traps.size(), 1u);
  ASSERT_EQ(logSets, 1);

  LogTo(1);
  RecordingFace& face = Script({IDOK});
  ctl().Set("ErrorModule", "modBatch");
  ctl().Set("ErrorLogText", "Nightly run finished.");
  ctl().Set("LogOnly", true);
  EXPECT_EQ(logSets, 2);
  EXPECT_EQ(traps.size(), 1u);
  EXPECT_TRUE(face.sequence.empty());
  EXPECT_EQ(Integer(ctl(), "ErrorNumber"), 0);
  EXPECT_EQ(Integer(ctl(), "ErrorResult"), 0);
  EXPECT_EQ(Integer(ctl(), "ErrorLevel"), 12);
  EXPECT_EQ(Integer(ctl(), "ErrorBoxResponse"), IDYES);
  EXPECT_EQ(std::get<std::string>(ctl().Get("ErrorModule")), "");
  const std::string log = Log();
  EXPECT_NE(log.find(",\"modBatch\","), std::string::npos);
  EXPECT_NE(log.find(",0,12,"), std::string::npos);
  EXPECT_NE(log.find(",\"\",\"" + std::string(kLogOnlyLine) + "\",\"Nightly run finished.\","),
            std::string::npos);
}

// LogFormat picks the writer: 0 the text log, anything else the
// comma-delimited one.
TEST_F(PassTest, LogFormatChoosesTheWriter) {
  const struct {
    int format;
    bool text;
  } cases[] = {{0, true}, {1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("LogFormat " + std::to_string(c.format));
    LogTo(c.format);
    ctl().Set("ErrorLevelOVD", int64_t{75});
    ctl().Set("ErrorMessageVB", "Explicit.");
    Raise(2);
    const std::string log = Log();
    ASSERT_FALSE(log.empty());
    if (c.text) {
      EXPECT_EQ(log.substr(0, 80), std::string(78, '*') + "\r\n");
    } else {
      EXPECT_EQ(log[0], '"');
      EXPECT_EQ(log.find("**********"), std::string::npos);
    }
  }
}

// Every kind of pass ends with the reset: the per-error inputs are back,
// the outputs and the lasting inputs are kept.
TEST_F(PassTest, EveryPassEndsWithTheReset) {
  const struct {
    const char* name;
    int level;
    int action;  // left by ErrorTrap's handler
    bool logOnly;
  } cases[] = {
      {"box", 12, 1, false},      {"cancelled", 12, 0, false}, {"no log", 12, 3, false},
      {"explicit", 75, 1, false}, {"log only", 0, 1, true},
  };
  LogTo(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script({IDYES});
    const int action = c.action;
    OnTrap([action](dizez::Control&, dizez::EventArgs& e) { e.SetInteger("ErrorAction", action); });
    ctl().Set("ErrorModule", "modOrders");
    ctl().Set("ErrorProcedure", "cmdSave_Click");
    ctl().Set("ErrorLogText", "Order 55812");
    ctl().Set("ErrorMessageVB", "Locked.");
    ctl().Set("ErrorLine", int64_t{220});
    ctl().Set("ErrorUserID", "JSMITH");
    ctl().Set("ErrorLevelOVD", int64_t{c.level});
    ctl().Set("BypassLog", true);
    ctl().Set("UserLogTitle2", "Customer");
    ctl().Set("UserLogField2", "Acme Hardware");
    ctl().Set("UserLogField5", "Fifth");
    if (c.logOnly) {
      ctl().Set("LogOnly", true);
    } else {
      Raise(6);
    }
    EXPECT_EQ(std::get<std::string>(ctl().Get("ErrorModule")), "");
    EXPECT_EQ(std::get<std::string>(ctl().Get("ErrorProcedure")), "");
    EXPECT_EQ(std::get<std::string>(ctl().Get("ErrorLogText")), "");
    EXPECT_EQ(Integer(ctl(), "ErrorLevelOVD"), 0);
    EXPECT_EQ(std::get<bool>(ctl().Get("BypassLog")), false);
    EXPECT_EQ(Record().LogOnly, 0);
    EXPECT_EQ(StringPropertyText(ctl().Handle(), kOffErrorMessageVB), std::string());
    EXPECT_EQ(MessageProperty(), "");
    for (int k = 1; k <= 5; ++k) {
      const std::string n = std::to_string(k);
      EXPECT_EQ(std::get<std::string>(ctl().Get("UserLogTitle" + n)), kDefaultTitle);
      EXPECT_EQ(std::get<std::string>(ctl().Get("UserLogField" + n)), "");
    }
    EXPECT_EQ(Integer(ctl(), "ErrorNumber"), c.logOnly ? 0 : 6);
    EXPECT_EQ(Integer(ctl(), "ErrorLine"), 220);
    EXPECT_EQ(std::get<std::string>(ctl().Get("ErrorUserID")), "JSMITH");
    if (c.logOnly) continue;
    EXPECT_EQ(Integer(ctl(), "ErrorLevel"), c.level);
    const int expectedResult = c.action == 0 ? 0 : (c.level == 75 ? 75 : 16);
    EXPECT_EQ(Integer(ctl(), "ErrorResult"), expectedResult);
  }
  // BypassLog was set for every pass.
  EXPECT_EQ(Log(), "");
}

// A handler that raises another error runs a whole nested pass, reset
// included, before its own pass goes on with what the nested one left.
TEST_F(PassTest, NestedPassRunsToItsEndFirst) {
  UseTable({{1, 12, "Outer message."}, {2, 25, "Inner message."}});
  LogTo(1);
  ctl().Set("ErrorBoxTitle", "Orders");
  RecordingFace& face = Script({IDRETRY, IDABORT});
  std::vector<int> depths;
  OnTrap([&depths](dizez::Control& c, dizez::EventArgs& e) {
    depths.push_back(ActivePasses());
    if (e.GetInteger("ErrorNumber") == 1) {
      c.Set("ErrorModule", "modInner");
      c.Set("ErrorNumber", int64_t{2});
      // The nested pass is over: its result is there, its inputs are reset.
      EXPECT_EQ(std::get<int64_t>(c.Get("ErrorResult")), 14);
      EXPECT_EQ(std::get<std::string>(c.Get("ErrorModule")), "");
      EXPECT_EQ(ActivePasses(), 1);
    }
  });
  ctl().Set("ErrorModule", "modOuter");
  Raise(1);
  EXPECT_EQ(depths, (std::vector<int>{1, 2}));
  EXPECT_EQ(logSets, 2);
  ASSERT_EQ(face.boxes.size(), 2u);
  EXPECT_EQ(face.boxes[0].text, "Inner message.");
  EXPECT_EQ(face.boxes[0].style, 562u);
  // The outer box shows the properties as the nested pass left them: the
  // message reset to empty, the style of level 25.
  EXPECT_EQ(face.boxes[1].text, "");
  EXPECT_EQ(face.boxes[1].style, 562u);
  EXPECT_EQ(face.TakeError(), "");
  // Abort to the outer level 12.
  EXPECT_EQ(Integer(ctl(), "ErrorResult"), 13);
  EXPECT_EQ(Integer(ctl(), "ErrorBoxResponse"), IDABORT);
  EXPECT_EQ(Integer(ctl(), "ErrorLevel"), 25);
  EXPECT_EQ(Integer(ctl(), "ErrorNumber"), 2);
  EXPECT_EQ(ActivePasses(), 0);
  // Two records: the nested one first.
  const std::string log = Log();
  const size_t separator = log.find("\r\n");
  ASSERT_NE(separator, std::string::npos);
  EXPECT_NE(log.substr(0, separator).find("\"modInner\",\"\",2,25,"), std::string::npos);
  EXPECT_NE(log.substr(0, separator).find("\"Inner message.\",\"RETRY \""), std::string::npos);
  EXPECT_NE(log.substr(separator).find(",2,25,"), std::string::npos);
  EXPECT_NE(log.substr(separator).find(",\"\",\"ABORT \","), std::string::npos);
}

// A handler that raises an error every time ends at the nesting bound: the
// trigger beyond it runs nothing and says so in ErrorResult; every pass that
// did start finishes.
TEST_F(PassTest, EndlessRaisingStopsAtTheNestingBound) {
  for (const char* event : {"ErrorTrap", "ErrorLogSet"}) {
    SCOPED_TRACE(event);
    LogTo(1);
    RecordingFace& face = Script({});
    int handlerRuns = 0;
    std::vector<int64_t> resultsSeen;
    const auto raiseAgain = [&](dizez::Control& c, dizez::EventArgs&) {
      ++handlerRuns;
      EXPECT_EQ(ActivePasses(), handlerRuns);
      c.Set("ErrorNumber", int64_t{3});
      resultsSeen.push_back(std::get<int64_t>(c.Get("ErrorResult")));
    };
    OnTrap(nullptr);
    OnLogSet(nullptr);
    if (std::string(event) == "ErrorTrap") {
      OnTrap(raiseAgain);
    } else {
      OnLogSet(raiseAgain);
    }
    const size_t handles = LiveHandles();
    ctl().Set("ErrorLevelOVD", int64_t{40});
    Raise(3);
    EXPECT_EQ(handlerRuns, kMaxNestedPasses);
    ASSERT_EQ(resultsSeen.size(), static_cast<size_t>(kMaxNestedPasses));
    // The innermost handler saw the refusal; the others saw the result of the
    // pass nested in them (level 40, no box could be shown: 20).
    EXPECT_EQ(resultsSeen.front(), kResultNestedTooDeep);
    for (size_t i = 1; i < resultsSeen.size(); ++i) EXPECT_EQ(resultsSeen[i], 20);
    EXPECT_EQ(face.boxes.size(), static_cast<size_t>(kMaxNestedPasses));
    EXPECT_EQ(Integer(ctl(), "ErrorResult"), 20);
    EXPECT_EQ(ActivePasses(), 0);
    size_t records = Log().empty() ? 0 : 1;
    for (size_t at = Log().find("\r\n\""); at != std::string::npos;
         at = Log().find("\r\n\"", at + 1)) {
      ++records;
    }
    EXPECT_EQ(records, static_cast<size_t>(kMaxNestedPasses));
    OnTrap(nullptr);
    OnLogSet(nullptr);
    EXPECT_EQ(LiveHandles(), handles);
  }
}

// Passes of every kind leave as many host strings alive as they found, once
// the first pass has given every property its handle.
TEST_F(PassTest, PassesLeaveNoHostStringsBehind) {
  const struct {
    const char* name;
    std::function<void()> prepare;
    bool logOnly;
  } cases[] = {
      {"found",
       [this] {
         UseTable({{1, 12, "Found."}});
       },
       false},
      {"not found", [this] { ctl().Set("ErrorMessageVB", "Not found."); }, false},
      {"log only", [] {}, true},
      {"allocation fails", [] { win::fault::FailNth(win::fault::Service::Alloc, 1); }, false},
      {"box fails", [] { win::fault::FailNth(win::fault::Service::MessageBox, 1); }, false},
      {"table missing", [this] { ctl().Set("ErrorTableName", dir.Path("none.tbl")); }, false},
      {"cancelled",
       [this] {
         OnTrap([](dizez::Control&, dizez::EventArgs& e) { e.SetInteger("ErrorAction", 0); });
       },
       false},
      {"nested",
       [this] {
         OnTrap([](dizez::Control& c, dizez::EventArgs& e) {
           if (e.GetInteger("ErrorNumber") == 1) c.Set("ErrorNumber", int64_t{2});
         });
       },
       false},
      {"long text",
       [this] {
         ctl().Set("TableEnabled", false);
         ctl().Set("MessageLiteral", true);
         ctl().Set("ErrorMessageVB", std::string(70000, 'x'));
       },
       false},
  };
  LogTo(0);
  ctl().Set("ErrorBoxTitle", "Orders");
  Script({});
  Raise(1);
  const size_t faults = dizez::diag::Faults();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OnTrap(nullptr);
    win::fault::Reset();
    const size_t before = LiveHandles();
    c.prepare();
    const size_t prepared = LiveHandles();
    if (c.logOnly) {
      ctl().Set("LogOnly", true);
    } else {
      Raise(1);
    }
    EXPECT_EQ(LiveHandles(), prepared);
    EXPECT_LE(prepared, before + 1);  // a table name given for the first time
    EXPECT_EQ(dizez::diag::Faults(), faults) << dizez::diag::LastFault();
  }
}

}  // namespace
}  // namespace processing_test
