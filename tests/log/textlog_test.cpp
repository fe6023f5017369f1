// The text log: the gate, where entries go, every column and cut, the
// override and answer lines, user log blocks and free texts of any length.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "answer_cases.h"
#include "log_fixture.h"
#include "record/errctl.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace log_test {
namespace {

// The offset of the timestamp in an entry that starts at entryStart.
constexpr size_t kTimestampInEntry = 80 + 11;

class TextLogTest : public LogTest {
 protected:
  // The example's writes with the timestamp the entry at entryStart holds.
  std::vector<std::string> Expected(size_t entryStart = 0) {
    return ExampleTextWrites(TimestampAt(Log(), entryStart + kTimestampInEntry));
  }
};

TEST_F(TextLogTest, NewFileHoldsExactlyTheEntry) {
  SetExample();
  ASSERT_FALSE(LogExists());
  EXPECT_EQ(WriteText(), 1);
  EXPECT_EQ(Log(), Join(Expected()));
}

// The entry follows the log's last byte; a log that does not end a line
// (an outside program's last line, a writer killed in mid-entry) gets a CR
// LF first, so that the entry's star line starts a line.
TEST_F(TextLogTest, ExistingFileGetsTheEntryAtTheStartOfALine) {
  const std::string stars = std::string(78, '*') + "\r\n";
  struct Case {
    const char* what;
    std::string before;
    std::string fence;
  };
  const std::vector<Case> cases = {
      {"a line without its end", "an earlier line without a line end", "\r\n"},
      {"a whole line", "an earlier line\r\n", ""},
      {"a line ended the other way", "echo >> log\n", "\r\n"},
      {"an entry torn in a line", stars + "Date/Time: Tue Mar 08 14:0", "\r\n"},
      {"an entry torn at a line end", stars + "Date/Time: Tue Mar 08 14:05:09 1994\r\n", ""},
      {"one byte", "x", "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutLog(c.before);
    SetExample();
    EXPECT_EQ(WriteText(), 1);
    EXPECT_EQ(Log(), c.before + c.fence + Join(Expected(c.before.size() + c.fence.size())));
  }
}

TEST_F(TextLogTest, SecondEntryFollowsTheClosingStarsOfTheFirst) {
  SetExample();
  EXPECT_EQ(WriteText(), 1);
  const size_t first = Log().size();
  EXPECT_EQ(WriteText(), 1);
  EXPECT_EQ(Log(), Join(Expected()) + Join(Expected(first)));
}

// A writer need not look at the end of a log that still ends where its own
// last entry did; one that others wrote since, or that was cut and written
// again, is looked at like any other.
TEST_F(TextLogTest, WhatOthersWroteAfterTheLastEntryIsFencedAsWell) {
  SetExample();
  EXPECT_EQ(WriteText(), 1);
  const std::string first = Log();
  PutLog(first + "an outside line");
  SetExample();
  EXPECT_EQ(WriteText(), 1);
  const std::string second = first + "an outside line\r\n";
  EXPECT_EQ(Log(), second + Join(Expected(second.size())));
  PutLog("cut, then a torn line");
  SetExample();
  EXPECT_EQ(WriteText(), 1);
  EXPECT_EQ(Log(), "cut, then a torn line\r\n" + Join(Expected(23)));
}

// ---------------------------------------------------------------------------
// Values cut to their places; the fixed line stays 80 bytes.
struct CutCase {
  const char* property;
  size_t length;
  size_t index;  // the write that carries it
  std::string (*line)(const std::string& ts, const std::string& value);
};

std::string Pattern(size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>('A' + i % 26);
  return text;
}

TEST_F(TextLogTest, LongValuesAreCutToTheirPlaces) {
  auto user = [](const std::string& ts, const std::string& v) {
    return DateLine(ts, v.substr(0, 25));
  };
  auto module = [](const std::string&, const std::string& v) {
    return Fixed("Module:    " + v.substr(0, 67));
  };
  auto procedure = [](const std::string&, const std::string& v) {
    return Fixed("Procedure: " + v.substr(0, 67));
  };
  const std::vector<CutCase> cases = {
      {"ErrorUserID", 30, kDateLine, user},
      {"ErrorUserID", 25, kDateLine, user},
      {"ErrorUserID", 1000, kDateLine, user},
      {"ErrorModule", 70, kModuleLine, module},
      {"ErrorModule", 67, kModuleLine, module},
      {"ErrorProcedure", 70, kProcedureLine, procedure},
      {"ErrorProcedure", 67, kProcedureLine, procedure},
      {"ErrorProcedure", 5000, kProcedureLine, procedure},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " of " + std::to_string(c.length));
    std::remove(LogPath().c_str());
    SetExample();
    const std::string value = Pattern(c.length);
    Set(c.property, value);
    EXPECT_EQ(WriteText(), 1);
    std::vector<std::string> expected = Expected();
    expected[c.index] = c.line(expected[kDateLine].substr(11, kTimestampBytes), value);
    ASSERT_EQ(expected[c.index].size(), 80u);
    EXPECT_EQ(Log(), Join(expected));
  }
}

TEST_F(TextLogTest, NumbersStandAtTheirColumns) {
  struct Case {
    int16_t number;
    int16_t level;
    int32_t line;
    const char* numberText;
    const char* levelText;
    const char* lineText;
  };
  const std::vector<Case> cases = {
      {-32768, -5, -2147483647 - 1, "-32768", "-5", "-2147483648"},
      {32767, 32767, 2147483647, "32767", "32767", "2147483647"},
      {0, 0, 0, "0", "0", "0"},
      {7, 10, -1, "7", "10", "-1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numberText);
    std::remove(LogPath().c_str());
    SetExample();
    SetRecordNumbers(c.number, c.level, 4);
    Set("ErrorLine", int64_t{c.line});
    EXPECT_EQ(WriteText(), 1);
    std::vector<std::string> expected = Expected();
    expected[kNumbersLine] = Fixed(Columns({{0, "Message Number: "},
                                            {16, c.numberText},
                                            {27, "Message Level: "},
                                            {42, c.levelText},
                                            {52, "Line Number: "},
                                            {65, c.lineText}}));
    // A level above 59 or the number 0 turns the answer line.
    if (c.number == 0 || c.level > 59) expected[kAnswerLine] = Fixed(kLogOnlyText);
    EXPECT_EQ(Log(), Join(expected));
  }
}

TEST_F(TextLogTest, AnOverriddenLevelAddsItsLineAfterTheNumbers) {
  for (int16_t override : {-1, 7, -32768}) {
    SCOPED_TRACE(override);
    std::remove(LogPath().c_str());
    SetExample();
    Set("ErrorLevelOVD", int64_t{override});
    EXPECT_EQ(WriteText(), 1);
    std::vector<std::string> expected = Expected();
    expected.insert(expected.begin() + kOverridePlace,
                    Fixed(Columns({{16, "(**Message Level has been Overridden**)"}})));
    EXPECT_EQ(Log(), Join(expected));
  }
}

// ---------------------------------------------------------------------------
class TextAnswerTest : public TextLogTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(TextAnswerTest, AnswerLine) {
  const AnswerCase& c = GetParam();
  SetExample();
  SetRecordNumbers(c.number, c.level, c.response);
  EXPECT_EQ(WriteText(c.action), 1);
  std::vector<std::string> expected = Expected();
  const std::string number = std::to_string(c.number);
  const std::string level = std::to_string(c.level);
  expected[kNumbersLine] = Fixed(Columns({{0, "Message Number: "},
                                          {16, number},
                                          {27, "Message Level: "},
                                          {42, level},
                                          {52, "Line Number: "},
                                          {65, "220"}}));
  expected[kAnswerLine] =
      c.expected == kLogOnlyText ? Fixed(c.expected) : Fixed("The User Chose: " + c.expected);
  EXPECT_EQ(Log(), Join(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, TextAnswerTest, testing::ValuesIn(AnswerCases()), AnswerCaseName);

// ---------------------------------------------------------------------------
// User log blocks: written for a non-empty field, under its title.
TEST_F(TextLogTest, UserLogBlocks) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> titles;  // block, title set by the application
    std::vector<std::pair<int, std::string>> fields;  // block, field
    std::vector<std::string> blocks;                  // the expected writes
  };
  const std::string title100 = Pattern(100);
  const std::string title78 = Pattern(78);
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
  };
  const std::vector<Case> cases = {
      {"field 3 alone, default title", {}, {{3, "third"}}, Block("User Log Field:", 15, "third")},
      {"no fields", {{2, "Title only"}}, {}, {}},
      {"empty title", {{2, ""}}, {{2, "second"}}, Block("", 0, "second")},
      {"title of 100 bytes", {{1, title100}}, {{1, "x"}}, Block(title78, 78, "x")},
      {"title of 78 bytes", {{4, title78}}, {{4, "y"}}, Block(title78, 78, "y")},
      {"all five, in order",
       {{1, "One"}, {3, "Three"}},
       {{5, "e"}, {1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}},
       join({Block("One", 3, "a"), Block("User Log Field:", 15, "b"), Block("Three", 5, "c"),
             Block("User Log Field:", 15, "d"), Block("User Log Field:", 15, "e")})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(LogPath().c_str());
    SetExample();
    // Block 1 as the reset leaves it, like the other four.
    Set("UserLogTitle1", std::string("User Log Field:"));
    Set("UserLogField1", std::string(""));
    for (const auto& [k, title] : c.titles) Set("UserLogTitle" + std::to_string(k), title);
    for (const auto& [k, field] : c.fields) Set("UserLogField" + std::to_string(k), field);
    EXPECT_EQ(WriteText(), 1);
    std::vector<std::string> expected = Expected();
    expected.erase(expected.begin() + kFirstBlock, expected.begin() + kFirstBlock + kBlockWrites);
    expected.insert(expected.begin() + kFirstBlock, c.blocks.begin(), c.blocks.end());
    EXPECT_EQ(Log(), Join(expected));
  }
}

// ---------------------------------------------------------------------------
// Free texts go into the file as they stand: empty, with line breaks of
// their own, or longer than 64 KB.
TEST_F(TextLogTest, FreeTextsAreWrittenWhole) {
  struct Case {
    const char* what;
    std::string exe, message, logText, field;
  };
  const std::vector<Case> cases = {
      {"empty texts", "", "", "", "f"},
      {"line breaks inside", "C:\\A\r\nB.EXE", "line one\r\nline two\r\n", "a\r\n\r\nb", "x\r\ny"},
      {"64 KB and more", Pattern(65536), Pattern(70001), Pattern(65535), Pattern(131072)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove(LogPath().c_str());
    SetExample();
    SetRecordText(kOffErrorEXEName, c.exe);
    SetRecordText(kOffErrorMessage, c.message);
    Set("ErrorLogText", c.logText);
    Set("UserLogField1", c.field);
    EXPECT_EQ(WriteText(), 1);
    std::vector<std::string> expected = Expected();
    expected[kExeText] = c.exe;
    expected[kMessageText] = c.message;
    expected[kLogText] = c.logText;
    expected[kFirstBlock + 4] = c.field;
    EXPECT_EQ(Log(), Join(expected));
  }
}

}  // namespace
}  // namespace log_test
