// The fault sweep: for each kind of pass, the n-th desktop service call is
// made to fail, for every n until the pass makes no more calls. Each time
// the pass must run to its end: the per-error properties reset, no string,
// file or memory block left behind, no fault caught by the host, and the
// log holding its earlier entries whole and the new one whole or short of
// exactly the piece that a failed call left out.
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "log_pieces.h"
#include "record/errctl.h"
#include "record/hoststr.h"
#include "support/fixture.h"
#include "table/cacheindex.h"
#include "table/diagnostics.h"
#include "table/table.h"
#include "vbhost/testing.h"

namespace faults_test {
namespace {

using win::fault::Service;

// Answers every box with its last button, so that the answer depends on
// the box alone, not on which boxes a fault took away.
class LastButtonFace : public win::ui::Face {
 public:
  int ShowMessageBox(const win::ui::MessageBoxRequest& request) override {
    return win::ui::ButtonsOf(request.style).back();
  }
  bool RunDialog(win::ui::DialogSession&) override { return false; }
};

struct Scenario {
  const char* label;
  int number;       // what ErrorNumber is set to; 0 sets LogOnly instead
  int format;       // LogFormat: 0 text, 1 comma
  bool memory;      // ErrorMemoryEnabled: the pass loads the cache
  bool nested;      // ErrorTrap starts a pass of its own, once
  bool userFields;  // user log fields set
};

constexpr int kFound = 1042;
constexpr int kNotFound = 999;
constexpr int kNestedNumber = 2000;
constexpr unsigned kMostCalls = 10000;
// The words that every built-in text of a table that cannot be used holds.
constexpr char kTableFailureWords[] = "Message Table.";  // a pass making more is a fault in itself

const std::vector<Scenario>& Scenarios() {
  static const std::vector<Scenario> scenarios = {
      {"found in the file, text log", kFound, 0, false, false, true},
      {"found in the file, comma log", kFound, 1, false, false, true},
      {"not found, text log", kNotFound, 0, false, false, false},
      {"not found, comma log", kNotFound, 1, false, false, false},
      {"cache loading, text log", kFound, 0, true, false, false},
      {"cache loading, comma log", kFound, 1, true, false, true},
      {"nested, text log", kFound, 0, false, true, false},
      {"nested, comma log with the cache", kFound, 1, true, true, false},
      {"log only, comma log", 0, 1, false, false, true},
  };
  return scenarios;
}

class FaultSweepTest : public dizez_test::ControlTest {
 protected:
  void SetUp() override {
    ControlTest::SetUp();
    win::ui::SetFace(std::make_shared<LastButtonFace>());
    const std::string table = dir.Path("messages.tbl");
    dizez_test::WriteFile(table, dizez_test::TableBytes({
                                     {kFound, 30, "Order record is locked by another user."},
                                     {kNestedNumber, 12, "Save the changes first?"},
                                 }));
    ctl().Set("ErrorTableName", table);
    ctl().Set("TableEnabled", true);
    ctl().Set("ErrorLogName", LogPath());
    ctl().Set("LogEnabled", true);
    ctl().Set("ErrorUserID", "JSMITH");
  }

  void TearDown() override {
    FreeTableCache(0);
    ControlTest::TearDown();
  }

  std::string LogPath() const { return dir.Path("errors.log"); }

  void Configure(const Scenario& s) {
    scenario_ = &s;
    ctl().Set("LogFormat", int64_t{s.format});
    ctl().Set("ErrorMemoryEnabled", s.memory);
    ctl().OnEvent("ErrorTrap", [this](dizez::Control& control, dizez::EventArgs&) {
      if (!scenario_->nested || nestedStarted_) return;
      nestedStarted_ = true;
      control.Set("ErrorModule", "modNested");
      control.Set("ErrorNumber", int64_t{kNestedNumber});
    });
  }

  // What every run starts from: no cache, the log holding base, the error
  // described anew (the last pass reset it), no fault armed.
  void Prepare(const std::string& base) {
    FreeTableCache(0);
    dizez_test::WriteFile(LogPath(), base);
    nestedStarted_ = false;
    ctl().Set("ErrorModule", "frmOrder");
    ctl().Set("ErrorProcedure", "cmdSave_Click");
    ctl().Set("ErrorLine", int64_t{220});
    ctl().Set("ErrorMessageVB", "Subscript out of range");
    ctl().Set("ErrorLogText", "Order 55812, customer 0093");
    if (scenario_->userFields) {
      ctl().Set("UserLogTitle1", "Customer");
      ctl().Set("UserLogField1", "Acme Hardware");
      ctl().Set("UserLogField4", "Fourth");
    }
    win::fault::Reset();
  }

  void Run() {
    if (scenario_->number == 0) {
      ctl().Set("LogOnly", true);
    } else {
      ctl().Set("ErrorNumber", int64_t{scenario_->number});
    }
  }

  // The bytes one run appends to base.
  std::string Appended(const std::string& base) {
    const std::string log = dizez_test::ReadFile(LogPath());
    return log.substr(base.size());
  }

  static size_t CacheBlocks() {
    win::HGLOBAL image = 0, index = 0;
    TableCacheBlocks(&image, &index);
    return (image != 0 ? 1 : 0) + (index != 0 ? 1 : 0);
  }

  // The per-error properties are back at their reset values.
  ::testing::AssertionResult WasReset() {
    const HCTL h = hctl();
    for (uint16_t offset :
         {kOffErrorMessage, kOffErrorProcedure, kOffErrorLogText, kOffErrorMessageVB,
          kOffErrorModule, kOffUserLogField1, kOffUserLogField2, kOffUserLogField3,
          kOffUserLogField4, kOffUserLogField5}) {
      if (StringPropertyText(h, offset)[0] != '\0') {
        return ::testing::AssertionFailure() << "the string at offset " << offset << " is \""
                                             << StringPropertyText(h, offset) << "\"";
      }
    }
    for (uint16_t offset : {kOffUserLogTitle1, kOffUserLogTitle2, kOffUserLogTitle3,
                            kOffUserLogTitle4, kOffUserLogTitle5}) {
      if (std::string(StringPropertyText(h, offset)) != "User Log Field:") {
        return ::testing::AssertionFailure() << "the title at offset " << offset << " is \""
                                             << StringPropertyText(h, offset) << "\"";
      }
    }
    const ErrCtlData* record = ErrCtl(h);
    if (record->ErrorLevelOVD != 0 || record->LogOnly != 0 || record->BypassLog != 0) {
      return ::testing::AssertionFailure() << "override, LogOnly or BypassLog not reset";
    }
    return ::testing::AssertionSuccess();
  }

  const Scenario* scenario_ = nullptr;
  bool nestedStarted_ = false;
};

TEST_F(FaultSweepTest, EveryFailingCallLeavesAWholePassBehind) {
  unsigned points = 0;
  for (const Scenario& s : Scenarios()) {
    SCOPED_TRACE(s.label);
    Configure(s);
    // A clean run makes the log's earlier content (after a line that no
    // entry holds) and settles the steady counts; a second one gives the
    // entry and the number of calls.
    Prepare("Earlier content of the log\r\n");
    Run();
    const std::string base = dizez_test::ReadFile(LogPath());
    ASSERT_FALSE(base.empty());
    const size_t steadyHandles = LiveHandles();
    const size_t steadyBlocks = win::diag::LiveBlocks() - CacheBlocks();
    const size_t hostFaults = dizez::diag::Faults();

    Prepare(base);
    Run();
    const unsigned calls = win::fault::TotalCalls();
    const unsigned boxes = win::fault::Calls(Service::MessageBox);
    const std::vector<std::pair<Service, unsigned>> tableCalls = {
        {Service::Open, win::fault::Calls(Service::Open)},
        {Service::Seek, win::fault::Calls(Service::Seek)},
        {Service::Read, win::fault::Calls(Service::Read)}};
    std::vector<std::string> entries = {Appended(base)};
    // A box that cannot be shown answers 0, which the entry records.
    for (unsigned k = 1; k <= boxes; ++k) {
      Prepare(base);
      win::fault::FailNth(Service::MessageBox, k);
      Run();
      entries.push_back(Appended(base));
    }
    // A table the file look-up cannot open, move in or read answers with a
    // built-in text, which the entry records (the entries of the calls that
    // are the log's own are not taken).
    for (const auto& [service, count] : tableCalls) {
      for (unsigned k = 1; k <= count; ++k) {
        Prepare(base);
        win::fault::FailNth(service, k);
        Run();
        const std::string entry = Appended(base);
        if (entry.find(kTableFailureWords) != std::string::npos) entries.push_back(entry);
      }
    }

    unsigned n = 1;
    for (; n <= kMostCalls; ++n) {
      SCOPED_TRACE("call " + std::to_string(n) + " of " + std::to_string(calls) + " fails");
      Prepare(base);
      win::fault::FailNthAny(n);
      Run();
      if (win::fault::Injected() == 0) break;  // the pass made fewer than n calls
      win::fault::Reset();
      ASSERT_EQ(dizez::diag::Faults(), hostFaults) << dizez::diag::LastFault();
      ASSERT_TRUE(WasReset());
      ASSERT_EQ(LiveHandles(), steadyHandles) << "host strings left behind";
      ASSERT_EQ(win::diag::OpenFiles(), 0u);
      ASSERT_EQ(win::diag::LiveBlocks(), steadyBlocks + CacheBlocks()) << "blocks left behind";
      const std::string log = dizez_test::ReadFile(LogPath());
      ASSERT_EQ(log.compare(0, base.size(), base), 0) << "earlier entries were damaged";
      ASSERT_TRUE(IsEntryWithOnePieceMissing(entries, log.substr(base.size())));
    }
    EXPECT_GT(n, calls) << "every call of the clean pass was made to fail";
    std::printf("[ sweep    ] %s: %u injection points\n", s.label, n - 1);
    points += n - 1;
  }
  std::printf("[ sweep    ] %u injection points in all\n", points);
  RecordProperty("injection_points", static_cast<int>(points));
}

}  // namespace
}  // namespace faults_test
