// What the user is shown and what the application reads back: the box each
// level band gets, the coded ErrorResult of every answer, the levels without a
// box, and the message the pass settles on (found, not found, trimmed).
#include <cstdio>
#include <string>
#include <vector>

#include "pass_fixture.h"

namespace processing_test {
namespace {

using win::IDABORT;
using win::IDIGNORE;
using win::IDNO;
using win::IDOK;
using win::IDRETRY;
using win::IDYES;

constexpr char kNoWording[] = "No message handling wording has been provided by the application.";

struct AnswerCase {
  int answer;
  int result;
};

struct BandCase {
  int level;
  std::vector<int> buttons;
  int defaultButton;
  std::string icon;
  std::vector<AnswerCase> answers;
};

const std::vector<int> kOk = {IDOK};
const std::vector<int> kYesNo = {IDYES, IDNO};
const std::vector<int> kAbortRetryIgnore = {IDABORT, IDRETRY, IDIGNORE};

const BandCase kBandCases[] = {
    {-32768, kOk, IDOK, "stop", {{IDOK, 21}}},
    {-3, kOk, IDOK, "stop", {{IDOK, 21}}},
    {-1, kOk, IDOK, "stop", {{IDOK, 21}}},
    {1, kOk, IDOK, "information", {{IDOK, 11}}},
    {5, kOk, IDOK, "information", {{IDOK, 11}}},
    {6, kOk, IDOK, "information", {{IDOK, 21}}},
    {10, kOk, IDOK, "information", {{IDOK, 21}}},
    {11, kYesNo, IDYES, "exclamation", {{IDYES, 16}, {IDNO, 17}}},
    {12, kYesNo, IDYES, "exclamation", {{IDYES, 16}, {IDNO, 17}}},
    {15, kYesNo, IDYES, "exclamation", {{IDYES, 16}, {IDNO, 17}}},
    {16, kYesNo, IDYES, "exclamation", {{IDYES, 26}, {IDNO, 27}}},
    {18, kYesNo, IDYES, "exclamation", {{IDYES, 26}, {IDNO, 27}}},
    {20, kYesNo, IDYES, "exclamation", {{IDYES, 26}, {IDNO, 27}}},
    {21,
     kAbortRetryIgnore,
     IDIGNORE,
     "exclamation",
     {{IDABORT, 13}, {IDRETRY, 14}, {IDIGNORE, 15}}},
    {23,
     kAbortRetryIgnore,
     IDIGNORE,
     "exclamation",
     {{IDABORT, 13}, {IDRETRY, 14}, {IDIGNORE, 15}}},
    {25,
     kAbortRetryIgnore,
     IDIGNORE,
     "exclamation",
     {{IDABORT, 13}, {IDRETRY, 14}, {IDIGNORE, 15}}},
    {26,
     kAbortRetryIgnore,
     IDIGNORE,
     "exclamation",
     {{IDABORT, 23}, {IDRETRY, 24}, {IDIGNORE, 25}}},
    {28,
     kAbortRetryIgnore,
     IDIGNORE,
     "exclamation",
     {{IDABORT, 23}, {IDRETRY, 24}, {IDIGNORE, 25}}},
    {30,
     kAbortRetryIgnore,
     IDIGNORE,
     "exclamation",
     {{IDABORT, 23}, {IDRETRY, 24}, {IDIGNORE, 25}}},
    {31, kOk, IDOK, "stop", {{IDOK, 50}}},
    {40, kOk, IDOK, "stop", {{IDOK, 50}}},
    {45, kOk, IDOK, "stop", {{IDOK, 50}}},
    {59, kOk, IDOK, "stop", {{IDOK, 50}}},
    {100, kOk, IDOK, "stop", {{IDOK, 50}}},
    {32767, kOk, IDOK, "stop", {{IDOK, 50}}},
};

// Every band, every answer its box offers: the box, the beep before it, the
// stored answer and the coded result.
TEST_F(PassTest, EveryAnswerOfEveryBandIsCodedIntoErrorResult) {
  ctl().Set("ErrorBoxTitle", "Orders");
  for (const BandCase& band : kBandCases) {
    for (const AnswerCase& answer : band.answers) {
      SCOPED_TRACE("level " + std::to_string(band.level) + ", answer " +
                   std::to_string(answer.answer));
      RecordingFace& face = Script({answer.answer});
      ctl().Set("ErrorMessageVB", "Order record is locked.");
      ctl().Set("ErrorLevelOVD", int64_t{band.level});
      Raise(7);
      ASSERT_EQ(face.boxes.size(), 1u);
      const win::ui::MessageBoxRequest& box = face.boxes[0];
      EXPECT_EQ(win::ui::ButtonsOf(box.style), band.buttons);
      EXPECT_EQ(win::ui::DefaultButtonOf(box.style), band.defaultButton);
      EXPECT_EQ(std::string(win::ui::IconName(box.style)), band.icon);
      EXPECT_EQ(box.text, "Order record is locked.");
      EXPECT_EQ(box.caption, "Orders");
      EXPECT_EQ(face.sequence, (std::vector<std::string>{"beep 0", "box"}));
      EXPECT_EQ(face.TakeError(), "");
      EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorBoxResponse")), answer.answer);
      EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), answer.result);
      EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorLevel")), band.level);
    }
  }
}

// Levels 60 to 99 are a result the application chose: no box, no beep, the
// level itself as the result, the answer cleared, and the entry logged.
TEST_F(PassTest, ExplicitResultLevelsShowNoBoxAndReturnTheLevel) {
  for (const int level : {60, 61, 75, 99}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Script({IDYES});
    ctl().Set("ErrorLevelOVD", int64_t{12});
    Raise(3);
    ASSERT_EQ(std::get<int64_t>(ctl().Get("ErrorBoxResponse")), IDYES);

    LogTo(0);
    RecordingFace& face = Script({IDOK});
    ctl().Set("ErrorLevelOVD", int64_t{level});
    Raise(3);
    EXPECT_TRUE(face.sequence.empty());
    EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorBoxResponse")), 0);
    EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), level);
    EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorLevel")), level);
    EXPECT_NE(Log().find("This is an Application Log Message only. No user response!"),
              std::string::npos);
  }
}

// A table level of 0 shows nothing and logs the entry as one without a box;
// the level override is left alone, so the log shows no override.
TEST_F(PassTest, TableLevelZeroLogsWithoutBoxOrOverride) {
  UseTable({{3, 0, "Batch finished."}});
  LogTo(0);
  Raise(3);
  EXPECT_TRUE(Face().sequence.empty());
  ASSERT_EQ(traps.size(), 1u);
  EXPECT_EQ(traps[0].level, 0);
  EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), 0);
  EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorLevel")), 0);
  const std::string log = Log();
  EXPECT_NE(log.find("This is an Application Log Message only. No user response!"),
            std::string::npos);
  EXPECT_EQ(log.find("(**Message Level has been Overridden**)"), std::string::npos);
  EXPECT_NE(log.find("Batch finished."), std::string::npos);
}

struct NotFoundCase {
  const char* name;
  bool table;  // a table that lacks the number (else no table at all)
  int number;
  int override;  // ErrorLevelOVD
  std::string vbText;
  int level;
  std::string text;
};

// A number that is not found (or is never looked up: below 1) takes the
// override or level 40, and the application's text or the default wording.
TEST_F(PassTest, NotFoundNumbersTakeTheOverrideAndTheApplicationsText) {
  const NotFoundCase cases[] = {
      {"no table", false, 9, 0, "", 40, kNoWording},
      {"absent from the table", true, 9, 0, "", 40, kNoWording},
      {"application text", true, 9, 0, "Printer is offline.", 40, "Printer is offline."},
      {"override", true, 9, 12, "", 12, kNoWording},
      {"negative, in the table", true, -5, 0, "", 40, kNoWording},
      {"negative with override", true, -5, 7, "Bad input.", 7, "Bad input."},
      {"most negative", true, -32768, 0, "", 40, kNoWording},
  };
  for (const NotFoundCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.table) {
      UseTable({{-32768, 3, "most negative"}, {-5, 3, "negative"}, {4, 3, "four"}});
    } else {
      ctl().Set("TableEnabled", false);
    }
    ctl().Set("ErrorMessageVB", c.vbText);
    ctl().Set("ErrorLevelOVD", int64_t{c.override});
    traps.clear();
    RecordingFace& face = Script({});
    Raise(c.number);
    ASSERT_EQ(traps.size(), 1u);
    EXPECT_EQ(traps[0].number, c.number);
    EXPECT_EQ(traps[0].level, c.level);
    EXPECT_EQ(traps[0].message, c.text);
    EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorLevel")), c.level);
    ASSERT_EQ(face.boxes.size(), 1u);
    EXPECT_EQ(face.boxes[0].text, c.text);
  }
}

// The default wording at level 40: stop icon and OK; OK gives 50.
TEST_F(PassTest, NotFoundWithNothingGivenIsAnUncorrectableMessage) {
  RecordingFace& face = Script({IDOK});
  Raise(77);
  ASSERT_EQ(face.boxes.size(), 1u);
  EXPECT_EQ(face.boxes[0].text, kNoWording);
  EXPECT_EQ(face.boxes[0].style, win::MB_OK | win::MB_ICONSTOP);
  EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), 50);
}

// A table that cannot be used reports itself as the message, at level 40,
// instead of the application's text.
TEST_F(PassTest, TableFailureTextIsShownAsAFoundMessage) {
  ctl().Set("ErrorTableName", dir.Path("missing.tbl"));
  ctl().Set("TableEnabled", true);
  ctl().Set("ErrorMessageVB", "not used");
  ctl().Set("ErrorLevelOVD", int64_t{12});
  RecordingFace& face = Script({IDOK});
  Raise(5);
  ASSERT_EQ(face.boxes.size(), 1u);
  EXPECT_EQ(face.boxes[0].text,
            "The JX handler has encountered a file error while opening the Message Table.\r\n"
            "Notify an application design person.");
  EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorLevel")), 40);
  EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), 50);
}

// With the table held in memory the pass asks the cache, which keeps
// answering after the file is gone; a number the cache lacks is not found.
TEST_F(PassTest, LoadedCacheAnswersTheLookUp) {
  UseTable({{4, 23, "Held in memory."}});
  ctl().Set("ErrorMemoryEnabled", true);
  Raise(4);
  ASSERT_EQ(traps.size(), 1u);
  std::remove(dir.Path("messages.tbl").c_str());
  Raise(4);
  ASSERT_EQ(traps.size(), 2u);
  EXPECT_EQ(traps[1].message, "Held in memory.");
  EXPECT_EQ(traps[1].level, 23);
  Raise(5);
  ASSERT_EQ(traps.size(), 3u);
  EXPECT_EQ(traps[2].message, kNoWording);
  EXPECT_EQ(traps[2].level, 40);
  ctl().Set("ErrorMemoryEnabled", false);
  Raise(5);
}

// A box that cannot be shown answers 0, which is coded like any answer.
TEST_F(PassTest, BoxThatCannotBeShownAnswersZero) {
  const struct {
    int level;
    int result;
  } cases[] = {{5, 10}, {-3, 20}, {10, 20}, {12, 10}, {18, 20}, {23, 10}, {28, 20}, {40, 20}};
  for (const auto& c : cases) {
    SCOPED_TRACE("level " + std::to_string(c.level));
    RecordingFace& face = Script({});
    ctl().Set("ErrorLevelOVD", int64_t{c.level});
    Raise(8);
    EXPECT_EQ(face.boxes.size(), 1u);
    EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorBoxResponse")), 0);
    EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), c.result);
  }
}

// The desktop refusing the box (its fault switch) is the same answer 0; the
// scripted answer is never used.
TEST_F(PassTest, FailingMessageBoxAnswersZero) {
  RecordingFace& face = Script({IDOK});
  win::fault::FailNth(win::fault::Service::MessageBox, 1);
  ctl().Set("ErrorLevelOVD", int64_t{5});
  Raise(8);
  EXPECT_EQ(win::fault::Injected(), 1u);
  EXPECT_TRUE(face.boxes.empty());
  EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorBoxResponse")), 0);
  EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), 10);
}

// A record's text loses its trailing blanks, never its first byte, and a zero
// byte ends the trimming.
TEST_F(PassTest, RecordTextLosesOnlyItsTrailingBlanks) {
  const std::string blanks(200, ' ');
  const std::string full(200, 'x');
  const std::string zeroEnded = std::string("abc  ") + std::string(195, '\0');
  const std::string blankPadded = "Disk full." + std::string(190, ' ');
  const std::string inner = "a  b" + std::string(196, ' ');
  const std::string endsInBlanksThenZero = std::string(197, 'y') + "  " + std::string(1, '\0');
  UseTable({{1, 5, blanks},
            {2, 5, full},
            {3, 5, zeroEnded},
            {4, 5, blankPadded},
            {5, 5, inner},
            {6, 5, endsInBlanksThenZero}});
  const struct {
    int number;
    std::string text;
  } cases[] = {
      {1, " "},          {2, full},   {3, "abc  "},
      {4, "Disk full."}, {5, "a  b"}, {6, std::string(197, 'y') + "  "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("record " + std::to_string(c.number));
    traps.clear();
    Raise(c.number);
    ASSERT_EQ(traps.size(), 1u);
    EXPECT_EQ(traps[0].message, c.text);
    EXPECT_EQ(traps[0].level, 5);
  }
}

}  // namespace
}  // namespace processing_test
