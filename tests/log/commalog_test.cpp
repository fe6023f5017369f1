// The comma-delimited log: the separator rule, the sixteen fields with
// their cuts, the response field and numbers at their extremes.
#include <gtest/gtest.h>

#include <filesystem>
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

constexpr size_t kCut = 255;

class CommaLogTest : public LogTest {
 protected:
  // The example's writes with the timestamp of the record at recordStart.
  std::vector<std::string> Expected(size_t recordStart = 0) {
    // The + 1 steps over the quote that opens the record. The timestamp comes from the log itself,
    // so this may be called only after the write it describes.
    return ExampleCommaWrites(TimestampAt(Log(), recordStart + 1));
  }
};

// The repeating alphabet makes a value's bytes differ by position, so text taken from the wrong
// place shows up as well as a wrong length. At a cut of 255 the last kept letter is 'u' and the
// first dropped one is 'v'.
std::string Pattern(size_t length) {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>('a' + i % 26);
  return text;
}

// A record torn by a writer killed in mid-record is closed first when it
// was cut inside a quoted field, so that a reader does not run it into the
// next record.
TEST_F(CommaLogTest, SeparatorOnlyAfterContentAndATornRecordClosedFirst) {
  struct Case {
    const char* what;
    bool existing;
    std::string before;
    std::string separator;
  };
  // The torn cases depend on byte offsets in this record. The first 41 bytes end behind the P,
  // before its closing quote; the first 46 end with the number 2, outside quotes; the first 10 end
  // inside the timestamp; the first 40 end with the quote that opens P's field, which 5000 more
  // letters then leave open.
  const std::string whole = "\"Tue Mar 08 14:05:09 1994\",\"J\",\"E\",\"M\",\"P\",1,2,3,\"x\"";
  const std::vector<Case> cases = {
      {"new file", false, "", ""},
      {"empty file", true, "", ""},
      {"file with a record", true, "\"earlier record\"", kCrLf},
      {"one byte", true, "x", kCrLf},
      {"a whole record", true, whole, kCrLf},
      {"a whole record with a quote in a value", true,
       "\"Tue Mar 08 14:05:09 1994\",\"say \"hi\"\",\"x\"", kCrLf},
      {"torn in a quoted field", true, whole + kCrLf + whole.substr(0, 41), "\"" + kCrLf},
      {"torn after a number", true, whole + kCrLf + whole.substr(0, 46), kCrLf},
      {"torn in the timestamp", true, whole + kCrLf + whole.substr(0, 10), "\"" + kCrLf},
      {"torn in a long field", true, whole + kCrLf + whole.substr(0, 40) + std::string(5000, 'm'),
       "\"" + kCrLf},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(LogPath());
    if (c.existing) PutLog(c.before);
    SetExample();
    win::fault::Reset();
    EXPECT_EQ(WriteComma(), 1);
    // The new record begins behind the old content and the separator. For "one byte" that is 1 + 2
    // = 3, so its timestamp is read from offset 4.
    const size_t start = c.before.size() + c.separator.size();
    EXPECT_EQ(Log(), c.before + c.separator + Join(Expected(start)));
  }
}

// A log whose end cannot be read may end in a torn entry that the new one
// would have to fence: the new entry fails and leaves the log as it was,
// in both formats. (A log that may only be written is appended to without
// the look: LogTest's write-only cases.)
TEST_F(CommaLogTest, AnEndThatCannotBeReadFailsTheEntryAndLeavesTheLog) {
  const std::string torn = "\"Tue Mar 08 14:05:09 1994\",\"J\",\"E\",\"M";
  for (const bool comma : {true, false}) {
    SCOPED_TRACE(comma ? "comma" : "text");
    std::filesystem::remove(LogPath());
    PutLog(torn);
    SetExample();
    win::fault::Reset();
    win::fault::FailNth(win::fault::Service::Read, 1);
    EXPECT_EQ(comma ? WriteComma() : WriteText(), 0);
    // Shows that the injected read failure was really met, so the 0 above is not owed to some
    // other cause.
    EXPECT_EQ(win::fault::Injected(), 1u);
    win::fault::Reset();
    EXPECT_EQ(Log(), torn);
  }
}

TEST_F(CommaLogTest, RecordsAreSeparatedAndTheFileNeverEndsInALineEnd) {
  SetExample();
  EXPECT_EQ(WriteComma(), 1);
  const size_t first = Log().size();
  EXPECT_EQ(WriteComma(), 1);
  EXPECT_EQ(WriteComma(), 1);
  // The end of the second record; the third starts one CR LF later. The records are equally long
  // because only the fixed-width timestamp can differ. With records of 205 bytes they start at 0,
  // 207 and 414.
  const size_t second = 2 * first + kCrLf.size();
  EXPECT_EQ(Log(), Join(Expected()) + kCrLf + Join(Expected(first + kCrLf.size())) + kCrLf +
                       Join(Expected(second + kCrLf.size())));
}

// ---------------------------------------------------------------------------
TEST_F(CommaLogTest, TextFieldsAreCutTo255ExceptMessageAndLogText) {
  struct Case {
    const char* property;
    size_t index;
    bool cut;
    bool record;  // an output property, written into the record
  };
  const std::vector<Case> fields = {
      {"ErrorUserID", kCommaUserId, true, false},
      {"ErrorEXEName", kCommaExe, true, true},
      {"ErrorModule", kCommaModule, true, false},
      {"ErrorProcedure", kCommaProcedure, true, false},
      {"ErrorMessage", kCommaMessage, false, true},
      {"ErrorLogText", kCommaLogText, false, false},
  };
  std::vector<Case> cases = fields;
  for (int k = 1; k <= 5; ++k) {
    // User fields carry no property name; the loop below derives it from the position. Six named
    // fields come first, so index 6 becomes UserLogField1 and index 10 UserLogField5.
    cases.push_back({nullptr, kCommaUserField1 + kCommaUserFieldStride * (k - 1), true, false});
  }
  // 254 and 255 must pass whole, and 256 is the first length to lose a byte. 70000 takes the uncut
  // message and log text past 64 KB.
  for (size_t length :
       {size_t{254}, size_t{255}, size_t{256}, size_t{300}, size_t{400}, size_t{70000}}) {
    for (size_t i = 0; i < cases.size(); ++i) {
      const Case& c = cases[i];
      const std::string name =
          c.property != nullptr ? c.property : "UserLogField" + std::to_string(i - 5);
      SCOPED_TRACE(name + " of " + std::to_string(length));
      std::filesystem::remove(LogPath());
      SetExample();
      const std::string value = Pattern(length);
      if (name == "ErrorEXEName") {
        SetRecordText(kOffErrorEXEName, value);
      } else if (name == "ErrorMessage") {
        SetRecordText(kOffErrorMessage, value);
      } else {
        Set(name, value);
      }
      EXPECT_EQ(WriteComma(), 1);
      std::vector<std::string> expected = Expected();
      // substr stops at the end of a shorter value, so the lengths up to 255 need no case of their
      // own.
      expected[c.index] = c.cut ? value.substr(0, kCut) : value;
      EXPECT_EQ(Log(), Join(expected));
    }
  }
}

TEST_F(CommaLogTest, EmptyTextsAreTwoQuotes) {
  SetExample();
  for (const char* name :
       {"ErrorUserID", "ErrorModule", "ErrorProcedure", "ErrorLogText", "UserLogField1"}) {
    Set(name, std::string());
  }
  SetRecordText(kOffErrorEXEName, "");
  SetRecordText(kOffErrorMessage, "");
  EXPECT_EQ(WriteComma(), 1);
  // Spelled out in full instead of built by Expected(), so the quotes and commas are checked
  // literally. All sixteen fields keep their place: the timestamp, four empty texts, three bare
  // numbers, the empty message, the response, the empty log text and five empty user fields.
  const std::string expected = "\"" + TimestampAt(Log(), 1) +
                               "\",\"\",\"\",\"\",\"\",1042,30,220,\"\",\"RETRY \",\"\","
                               "\"\",\"\",\"\",\"\",\"\"";
  EXPECT_EQ(Log(), expected);
}

TEST_F(CommaLogTest, UserFieldsStandInTheirPlacesWithoutTitles) {
  SetExample();
  Set("UserLogField1", std::string());
  Set("UserLogTitle5", std::string("Not written"));
  Set("UserLogField5", std::string("fifth"));
  EXPECT_EQ(WriteComma(), 1);
  std::vector<std::string> expected = Expected();
  // An emptied field still holds its place, so the fifth stays four strides behind the first. The
  // title set above appears nowhere in the expected record.
  expected[kCommaUserField1] = "";
  expected[kCommaUserField1 + 4 * kCommaUserFieldStride] = "fifth";
  EXPECT_EQ(Log(), Join(expected));
}

TEST_F(CommaLogTest, ValuesAreWrittenUnescaped) {
  SetExample();
  SetRecordText(kOffErrorMessage, "say \"no\", then\r\nstop");
  Set("ErrorModule", std::string("a,b"));
  Set("UserLogField2", std::string("\"\""));
  EXPECT_EQ(WriteComma(), 1);
  std::vector<std::string> expected = Expected();
  // The expected texts equal the values set: quotes are not doubled, and commas and line ends stay
  // inside the field. UserLogField2, itself two quotes, therefore stands as four quotes in a row.
  expected[kCommaMessage] = "say \"no\", then\r\nstop";
  expected[kCommaModule] = "a,b";
  expected[kCommaUserField1 + kCommaUserFieldStride] = "\"\"";
  EXPECT_EQ(Log(), Join(expected));
}

TEST_F(CommaLogTest, NumbersAreBareDecimals) {
  struct Case {
    int16_t number;
    int16_t level;
    int32_t line;
    const char* numberText;
    const char* levelText;
    const char* lineText;
  };
  // The limits of the 16-bit number and the 32-bit line, and zeros, which are written as "0" and
  // not left empty. The lowest line number is a subtraction because 2147483648 does not fit an
  // int.
  const std::vector<Case> cases = {
      {-32768, -5, -2147483647 - 1, "-32768", "-5", "-2147483648"},
      {32767, 59, 2147483647, "32767", "59", "2147483647"},
      {1, 0, 0, "1", "0", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.numberText);
    std::filesystem::remove(LogPath());
    SetExample();
    // Response 4 is the one behind the example's "RETRY ", so the response field needs no change
    // in the expected record.
    SetRecordNumbers(c.number, c.level, 4);
    Set("ErrorLine", int64_t{c.line});
    EXPECT_EQ(WriteComma(), 1);
    std::vector<std::string> expected = Expected();
    expected[kCommaNumber] = c.numberText;
    expected[kCommaLevel] = c.levelText;
    expected[kCommaLine] = c.lineText;
    EXPECT_EQ(Log(), Join(expected));
  }
}

// ---------------------------------------------------------------------------
class CommaAnswerTest : public CommaLogTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(CommaAnswerTest, ResponseField) {
  const AnswerCase& c = GetParam();
  SetExample();
  SetRecordNumbers(c.number, c.level, c.response);
  EXPECT_EQ(WriteComma(c.action), 1);
  std::vector<std::string> expected = Expected();
  // Each case brings its own message number and level, so these fields are replaced along with the
  // response; the rest must still match the example.
  expected[kCommaNumber] = std::to_string(c.number);
  expected[kCommaLevel] = std::to_string(c.level);
  expected[kCommaResponse] = c.expected;
  EXPECT_EQ(Log(), Join(expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, CommaAnswerTest, testing::ValuesIn(AnswerCases()), AnswerCaseName);

}  // namespace
}  // namespace log_test
