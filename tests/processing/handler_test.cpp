// What the application's handlers can do to a pass: ErrorTrap's arguments,
// the level and action it hands back, and the properties ErrorLogSet sets
// before anything is read.
#include <cstdio>
#include <string>
#include <vector>

#include "pass_fixture.h"

namespace processing_test {
namespace {

using win::IDIGNORE;
using win::IDOK;
using win::IDRETRY;
using win::IDYES;

constexpr char kLogOnlyLine[] = "This is an Application Log Message only. No user response!";
constexpr char kOverrideLine[] = "(**Message Level has been Overridden**)";

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// ErrorTrap receives the number, the settled level, the composed text and
// the default action.
TEST_F(PassTest, ErrorTrapReceivesNumberLevelComposedTextAndDefaultAction) {
  UseTable({{8, 12, "Disk is full."}});
  ctl().Set("DisplayNumber", true);
  Raise(8);
  ASSERT_EQ(traps.size(), 1u);
  EXPECT_EQ(traps[0].number, 8);
  EXPECT_EQ(traps[0].level, 12);
  EXPECT_EQ(traps[0].message, "Message Number: 8\r\n\r\nDisk is full.");
  EXPECT_EQ(traps[0].action, 1);
  EXPECT_EQ(logSets, 1);
}

struct LevelChange {
  const char* name;
  int tableLevel;
  int handlerLevel;
  int answer;  // scripted; unused when no box
  bool box;
  win::UINT style;  // of the box, when shown
  int result;
  bool logOnlyLine;
  bool overrideLine;
};

// The box style follows the level before the handler; whether there is a
// box, the result and the log follow the level after it. ErrorLevel keeps the
// level before.
TEST_F(PassTest, LevelChangedByTheHandler) {
  const LevelChange cases[] = {
      {"40 to 0", 40, 0, IDOK, false, 0, 0, true, true},
      {"40 to 12", 40, 12, IDOK, true, win::MB_OK | win::MB_ICONSTOP, 11, false, false},
      {"12 to 65", 12, 65, IDYES, false, 0, 65, false, false},
      {"5 to 30", 5, 30, IDOK, true, win::MB_OK | win::MB_ICONINFORMATION, 21, false, false},
      {"0 to 12", 0, 12, IDOK, true, win::MB_OK | win::MB_ICONSTOP, 11, false, false},
      {"25 to -1", 25, -1, IDRETRY, true, 562, 24, false, false},
  };
  for (const LevelChange& c : cases) {
    SCOPED_TRACE(c.name);
    UseTable({{6, static_cast<int16_t>(c.tableLevel), "Order record is locked."}});
    LogTo(0);
    RecordingFace& face = Script({c.answer});
    const int handlerLevel = c.handlerLevel;
    OnTrap([handlerLevel](dizez::Control&, dizez::EventArgs& e) {
      e.SetInteger("ErrorLevel", handlerLevel);
    });
    Raise(6);
    EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorLevel")), c.tableLevel);
    EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), c.result);
    ASSERT_EQ(face.boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(face.boxes[0].style, c.style);
      EXPECT_EQ(face.sequence, (std::vector<std::string>{"beep 0", "box"}));
    } else {
      EXPECT_TRUE(face.sequence.empty());
      if (c.result != 0) {
        EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorBoxResponse")), 0);
      }
    }
    const std::string log = Log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(Contains(log, kOverrideLine), c.overrideLine);
    if (c.logOnlyLine) {
      EXPECT_TRUE(Contains(log, kLogOnlyLine));
    }
    if (c.box) {
      EXPECT_TRUE(Contains(log, "The User Chose: "));
    }
  }
}

struct ActionCase {
  int action;
  bool box;
  int result;    // ErrorResult afterwards
  int response;  // ErrorBoxResponse afterwards
  bool logged;
  const char* answerLine;
};

// Each action the handler can leave: 0 cancels all but the reset, 2 logs
// without a box, 3 shows the box without logging, anything else acts as 1
// and reaches the log writer unchanged.
TEST_F(PassTest, ActionLeftByTheHandler) {
  const ActionCase cases[] = {
      {0, false, 0, IDYES, false, nullptr},
      {1, true, 14, IDRETRY, true, "The User Chose: RETRY "},
      {2, false, 0, IDYES, true, kLogOnlyLine},
      {3, true, 14, IDRETRY, false, nullptr},
      {7, true, 14, IDRETRY, true, "The User Chose: RETRY "},
      {-1, true, 14, IDRETRY, true, "The User Chose: RETRY "},
  };
  for (const ActionCase& c : cases) {
    SCOPED_TRACE("action " + std::to_string(c.action));
    // An earlier error leaves its answer behind.
    OnTrap(nullptr);
    Script({IDYES});
    ctl().Set("ErrorLevelOVD", int64_t{12});
    Raise(2);
    ASSERT_EQ(std::get<int64_t>(ctl().Get("ErrorBoxResponse")), IDYES);

    LogTo(0);
    RecordingFace& face = Script({IDRETRY});
    const int action = c.action;
    OnTrap([action](dizez::Control&, dizez::EventArgs& e) { e.SetInteger("ErrorAction", action); });
    ctl().Set("ErrorLevelOVD", int64_t{23});
    ctl().Set("ErrorModule", "modOrders");
    Raise(2);
    EXPECT_EQ(face.boxes.size(), c.box ? 1u : 0u);
    EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), c.result);
    EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorBoxResponse")), c.response);
    const std::string log = Log();
    EXPECT_EQ(!log.empty(), c.logged);
    if (c.answerLine != nullptr) {
      EXPECT_TRUE(Contains(log, c.answerLine));
    }
    EXPECT_EQ(std::get<std::string>(ctl().Get("ErrorModule")), "");
  }
}

// A level of 0 after the handler turns every action but 0 and 3 into 2;
// 0 and 3 keep theirs, so neither shows a box nor logs.
TEST_F(PassTest, LevelZeroAfterTheHandlerWithEachAction) {
  const struct {
    int action;
    bool logged;
  } cases[] = {{0, false}, {1, true}, {2, true}, {3, false}, {9, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("action " + std::to_string(c.action));
    LogTo(0);
    RecordingFace& face = Script({IDOK});
    const int action = c.action;
    OnTrap([action](dizez::Control&, dizez::EventArgs& e) {
      e.SetInteger("ErrorLevel", 0);
      e.SetInteger("ErrorAction", action);
    });
    ctl().Set("ErrorLevelOVD", int64_t{40});
    Raise(4);
    EXPECT_TRUE(face.sequence.empty());
    EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), 0);
    const std::string log = Log();
    EXPECT_EQ(!log.empty(), c.logged);
    if (c.logged) {
      EXPECT_TRUE(Contains(log, kLogOnlyLine));
      EXPECT_TRUE(Contains(log, kOverrideLine));
    }
  }
}

// What the handler does to its message argument never reaches the box.
TEST_F(PassTest, HandlerCannotChangeTheBoxText) {
  ctl().Set("ErrorMessageVB", "Original text.");
  ctl().Set("MessageLiteral", true);
  ctl().Set("ErrorLevelOVD", int64_t{5});
  RecordingFace& face = Script({IDOK});
  OnTrap([](dizez::Control&, dizez::EventArgs& e) { e.SetString("ErrorMessage", "Changed."); });
  Raise(3);
  ASSERT_EQ(face.boxes.size(), 1u);
  EXPECT_EQ(face.boxes[0].text,
            "Original text.\r\n\r\nThis is an application Informational message:\r\n"
            "This application will continue as normal.");
}

// ErrorLogSet runs before anything is read, so what its handler sets is what
// the pass uses: level override, text, options and title.
TEST_F(PassTest, ErrorLogSetHandlerPreparesThePass) {
  RecordingFace& face = Script({IDIGNORE});
  OnLogSet([](dizez::Control& c, dizez::EventArgs&) {
    c.Set("ErrorLevelOVD", int64_t{25});
    c.Set("ErrorMessageVB", "Set by ErrorLogSet.");
    c.Set("DisplayNumber", true);
    c.Set("ErrorBoxTitle", "Orders");
  });
  Raise(9);
  EXPECT_EQ(logSets, 1);
  ASSERT_EQ(face.boxes.size(), 1u);
  EXPECT_EQ(face.boxes[0].text, "Message Number: 9\r\n\r\nSet by ErrorLogSet.");
  EXPECT_EQ(face.boxes[0].caption, "Orders");
  EXPECT_EQ(face.boxes[0].style, 562u);
  EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), 15);
}

// ErrorTrap's handler can still change the box title and the log's format
// for the current pass.
TEST_F(PassTest, ErrorTrapHandlerChangesTitleAndLogFormat) {
  LogTo(0);
  ctl().Set("ErrorBoxTitle", "Before");
  RecordingFace& face = Script({IDOK});
  OnTrap([](dizez::Control& c, dizez::EventArgs&) {
    c.Set("ErrorBoxTitle", "After");
    c.Set("LogFormat", int64_t{1});
  });
  Raise(3);
  ASSERT_EQ(face.boxes.size(), 1u);
  EXPECT_EQ(face.boxes[0].caption, "After");
  const std::string log = Log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log[0], '"');
}

}  // namespace
}  // namespace processing_test
