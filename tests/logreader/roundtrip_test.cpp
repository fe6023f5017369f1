// Entries written by the real control, through the host, read back to the
// values it held: every severity band, both logs, long, empty and non-ASCII
// values, line breaks, quotes and commas inside values, overridden levels.
// Where a log cuts a value the expectations say so (kCuts below); where the
// comma log cannot settle a record the reader reports it.
#include <filesystem>
#include <string>
#include <vector>

#include "reader_support.h"

namespace reader_test {
namespace {

using dizez::logs::AnswerCode;
using dizez::logs::UserField;

// The cuts of each log: the text log places some values on fixed lines of
// 78 bytes (and a value's own trailing blanks cannot be told from the
// line's padding there); the comma log cuts some values to 255 bytes.
constexpr size_t kTextUserId = 25;
constexpr size_t kTextWhere = 67;  // module and procedure
constexpr size_t kTextTitle = 78;
constexpr size_t kCommaCut = 255;  // user id, executable, module, procedure, user fields

std::string Cut(const std::string& value, size_t capacity) {
  return value.substr(0, capacity);
}

std::string OnFixedLine(const std::string& value, size_t capacity) {
  std::string cut = Cut(value, capacity);
  while (!cut.empty() && cut.back() == ' ') cut.pop_back();
  return cut;
}

const char* kDefaultTitle = "User Log Field:";

void ExpectReadsBack(const Written& w, const Entry& e, LogFormat format) {
  const bool text = format == LogFormat::Text;
  const ErrorDescription& s = w.described;
  EXPECT_EQ(e.format, format);
  EXPECT_FALSE(e.ambiguous);
  EXPECT_EQ(e.userId, text ? OnFixedLine(s.userId, kTextUserId) : Cut(s.userId, kCommaCut));
  EXPECT_EQ(e.exeName, text ? w.exeName : Cut(w.exeName, kCommaCut));
  EXPECT_EQ(e.module, text ? OnFixedLine(s.module, kTextWhere) : Cut(s.module, kCommaCut));
  EXPECT_EQ(e.procedure, text ? OnFixedLine(s.procedure, kTextWhere) : Cut(s.procedure, kCommaCut));
  EXPECT_EQ(e.number, w.number);
  EXPECT_EQ(e.level, w.level);
  EXPECT_EQ(e.line, s.line);
  if (text) {
    EXPECT_EQ(e.levelOverridden, s.levelOverride != 0 && !s.logOnly);
  } else {
    EXPECT_FALSE(e.levelOverridden.has_value()) << "the comma log does not say";
  }
  EXPECT_EQ(e.message, w.message);
  const bool logOnly = w.number == 0 || w.level > 59;
  EXPECT_EQ(e.logOnly, logOnly);
  if (!logOnly) {
    EXPECT_EQ(AnswerCode(e.response), w.response) << e.response;
  }
  EXPECT_EQ(e.logText, s.logText);
  std::vector<UserField> expected;
  for (size_t k = 0; k < s.fields.size(); ++k) {
    UserField field;
    if (text) {
      if (s.fields[k].empty()) continue;  // an empty field leaves no block
      field.title = Cut(s.titles[k].empty() ? kDefaultTitle : s.titles[k], kTextTitle);
      field.value = s.fields[k];
    } else {
      field.index = static_cast<int>(k + 1);
      field.value = Cut(s.fields[k], kCommaCut);
    }
    expected.push_back(field);
  }
  ASSERT_EQ(e.userFields.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(e.userFields[k].index, expected[k].index);
    EXPECT_EQ(e.userFields[k].title, expected[k].title);
    EXPECT_EQ(e.userFields[k].value, expected[k].value);
  }
}

class RoundTrip : public ReaderTest {
 protected:
  // Logs every described error to both logs, reads both back and compares.
  void Check(const std::vector<std::pair<std::string, ErrorDescription>>& cases) {
    for (LogFormat format : EveryFormat()) {
      std::vector<Written> written;
      for (const auto& [what, described] : cases) written.push_back(Log(format, described));
      const ReadBack back = ReadBytes(LogBytes(format));
      EXPECT_TRUE(back.problems.empty()) << back.problems.front().reason;
      ASSERT_EQ(back.entries.size(), written.size());
      for (size_t k = 0; k < written.size(); ++k) {
        SCOPED_TRACE(cases[k].first + (" (" + std::string(dizez::logs::FormatName(format)) + ")"));
        ExpectReadsBack(written[k], back.entries[k], format);
      }
    }
  }
};

ErrorDescription Band(int16_t level, int answer) {
  ErrorDescription described;
  described.levelOverride = level;
  described.answer = answer;
  return described;
}

TEST_F(RoundTrip, EveryBandAndAnswer) {
  ErrorDescription notFound = Band(0, 1);  // no override: a number not found is level 40
  ErrorDescription logOnly = Band(0, 0);
  logOnly.logOnly = true;
  Check({
      {"informational, OK", Band(5, 1)},
      {"warning, Yes", Band(15, 6)},
      {"warning, No", Band(20, 7)},
      {"user decision, Abort", Band(21, 3)},
      {"user decision, Retry", Band(30, 4)},
      {"user decision, Ignore", Band(25, 5)},
      {"uncorrectable, 59", Band(59, 1)},
      {"uncorrectable, 100 and up", Band(150, 1)},
      {"uncorrectable, below 0", Band(-5, 1)},
      {"explicit result, 60", Band(60, 0)},
      {"explicit result, 99", Band(99, 0)},
      {"not found, level 40", notFound},
      {"LogOnly pass", logOnly},
      {"box not answered", Band(30, 0)},
  });
}

std::string Pattern(size_t length, char first = 'a') {
  std::string text;
  for (size_t i = 0; i < length; ++i) text += static_cast<char>(first + i % 26);
  return text;
}

TEST_F(RoundTrip, ValuesWholeOrCutAsTheLogCutsThem) {
  ErrorDescription empty;
  empty.userId = empty.module = empty.procedure = empty.message = empty.logText = "";
  empty.fields = {"", "", "", "", ""};

  ErrorDescription longValues;
  longValues.userId = Pattern(300);
  longValues.module = Pattern(70, 'A');
  longValues.procedure = Pattern(300, 'A');
  longValues.message = Pattern(4000);
  longValues.logText = Pattern(70000);
  longValues.titles = {Pattern(100), "", "", "", Pattern(78)};
  longValues.fields = {Pattern(300), "", "", "", Pattern(256)};

  ErrorDescription nonAscii;
  nonAscii.userId = "M\xc3\xbcller";          // UTF-8
  nonAscii.module = "frm\xe9tat";             // a Latin-1 byte
  nonAscii.message = "\xe2\x82\xac 12 \xff";  // UTF-8 and a stray byte
  nonAscii.fields = {"\xe6\x97\xa5\xe6\x9c\xac", "", "", "", ""};

  ErrorDescription lineBreaks;
  lineBreaks.message = "first\r\nsecond\r\n\r\nfourth\r\n";
  lineBreaks.logText = "\r\n";
  lineBreaks.titles = {"Two\r\nlines", "", "", "", ""};
  lineBreaks.fields = {"a\r\nb", "\r\n\r\n", "", "", "end\n"};

  ErrorDescription quotes;
  quotes.userId = "O\"Brien, J";
  quotes.module = "a,b";
  quotes.procedure = "\"";
  quotes.message = "He said \"no\", twice: \",\" and \",\"";
  quotes.logText = "He wrote \"stop\", then left";
  quotes.fields = {"\"", ",", "a \"b\" c", "1,2", "\"\""};

  ErrorDescription logShaped;  // texts shaped like the lines and records around them
  logShaped.message = "\r\n\"Tue Mar 08 14:05:09 1994\",\"x\"";
  logShaped.logText = "Module:    frmOrder\r\n" + std::string(78, '*');
  logShaped.fields = {"\r\n" + std::string(78, '*') + "\r\nDate/Time: ", "", "", "", ""};

  // A text that ends in the shape of a user log block's title and dash
  // line, right before the closing stars: the writer writes no block for an
  // empty field, so it is text.
  const std::string blockShape = "a\r\n\r\nX\r\n-" + std::string(77, ' ');
  ErrorDescription endsInBlockShape;
  endsInBlockShape.logText = blockShape;
  endsInBlockShape.fields = {"", "", "", "", ""};
  ErrorDescription fieldEndsInBlockShape;
  fieldEndsInBlockShape.fields = {blockShape, "", "", "", ""};

  ErrorDescription blanks;  // a fixed line's padding swallows trailing blanks
  blanks.userId = "  JS  ";
  blanks.module = "frm ";
  blanks.procedure = " ";

  ErrorDescription extremes;
  extremes.number = -32768;
  extremes.levelOverride = -1;
  extremes.answer = 1;
  extremes.line = INT32_MIN;
  ErrorDescription highest = extremes;
  highest.number = 32767;
  highest.levelOverride = 32767;
  highest.line = INT32_MAX;

  Check({{"all empty", empty},
         {"long", longValues},
         {"non-ASCII", nonAscii},
         {"line breaks", lineBreaks},
         {"quotes and commas", quotes},
         {"log-shaped texts", logShaped},
         {"texts ending in a block's shape", endsInBlockShape},
         {"field ending in a block's shape", fieldEndsInBlockShape},
         {"trailing blanks", blanks},
         {"lowest numbers", extremes},
         {"highest numbers", highest}});
}

// A "," in a value of at most 255 bytes, or the response's shape in the
// message and the application text, lets the comma record be cut more than
// one way: the record is given as first cut and reported. The text log
// still says it exactly.
TEST_F(RoundTrip, CommaRecordThatCannotBeSettledIsReported) {
  ErrorDescription userId;
  userId.userId = "a\",\"b";
  ErrorDescription userField;
  userField.fields = {"", "", "", "", "x\",\"y"};
  ErrorDescription response;
  response.message = "no \",\"RETRY \",\" here";
  response.logText = "nor \",\"RETRY \",\" here";
  struct Case {
    const char* what;
    ErrorDescription described;
  };
  const std::vector<Case> cases = {
      {"user id", userId}, {"user field", userField}, {"response's shape", response}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(LogPath(LogFormat::Comma));
    std::filesystem::remove(LogPath(LogFormat::Text));
    const Written first = Log(LogFormat::Comma, ErrorDescription{});
    Log(LogFormat::Comma, c.described);
    const Written after = Log(LogFormat::Comma, ErrorDescription{});
    const std::string bytes = LogBytes(LogFormat::Comma);
    const ReadBack back = ReadBytes(bytes);
    ASSERT_EQ(back.entries.size(), 3u);
    ExpectReadsBack(first, back.entries[0], LogFormat::Comma);
    ExpectReadsBack(after, back.entries[2], LogFormat::Comma);
    const Entry& e = back.entries[1];
    EXPECT_TRUE(e.ambiguous);
    ASSERT_EQ(back.problems.size(), 1u);
    const Problem& p = back.problems[0];
    EXPECT_EQ(p.kind, Problem::Kind::Ambiguous);
    EXPECT_EQ(p.offset, bytes.find("\r\n", 1) + 2);
    EXPECT_EQ(p.offset, e.offset);
    EXPECT_EQ(p.size, e.size);
    const Written text = Log(LogFormat::Text, c.described);
    const ReadBack textBack = ReadBytes(LogBytes(LogFormat::Text));
    ASSERT_EQ(textBack.entries.size(), 1u);
    EXPECT_TRUE(textBack.problems.empty());
    ExpectReadsBack(text, textBack.entries[0], LogFormat::Text);
  }
}

// A message that holds a CR LF and a whole record reads two ways: one
// record, or a torn record and the record after it. An entry starts where
// its start stands, so the second is given, and the report says that the
// first would read too. The text log still says it exactly.
TEST_F(RoundTrip, ValueHoldingAWholeRecordIsReportedBothWays) {
  Log(LogFormat::Comma, ErrorDescription{});
  const std::string record = LogBytes(LogFormat::Comma);
  std::filesystem::remove(LogPath(LogFormat::Comma));
  ErrorDescription described;
  described.message = "The last entry was:\r\n" + record;
  Log(LogFormat::Comma, described);
  const std::string bytes = LogBytes(LogFormat::Comma);
  const ReadBack back = ReadBytes(bytes);
  const size_t inner = bytes.find(record);
  ASSERT_EQ(back.entries.size(), 1u);
  EXPECT_EQ(back.entries[0].offset, inner);
  ASSERT_FALSE(back.problems.empty());
  const Problem& p = back.problems[0];
  EXPECT_EQ(p.kind, Problem::Kind::Torn);
  EXPECT_EQ(p.offset, 0u);
  EXPECT_EQ(p.size, inner - 2);
  EXPECT_NE(p.reason.find("holds a CR LF and the record at offset " + std::to_string(inner)),
            std::string::npos)
      << p.reason;
  // Any other report is of the inner record, which may be cut more ways.
  for (size_t k = 1; k < back.problems.size(); ++k) {
    EXPECT_EQ(back.problems[k].kind, Problem::Kind::Ambiguous);
    EXPECT_EQ(back.problems[k].offset, inner);
  }

  const Written text = Log(LogFormat::Text, described);
  const ReadBack textBack = ReadBytes(LogBytes(LogFormat::Text));
  ASSERT_EQ(textBack.entries.size(), 1u);
  EXPECT_TRUE(textBack.problems.empty());
  ExpectReadsBack(text, textBack.entries[0], LogFormat::Text);
}

TEST_F(RoundTrip, OffsetsAndSizesCoverTheFile) {
  for (LogFormat format : EveryFormat()) {
    for (int k = 0; k < 3; ++k) Log(format, ErrorDescription{});
    const std::string bytes = LogBytes(format);
    const ReadBack back = ReadBytes(bytes);
    ASSERT_EQ(back.entries.size(), 3u);
    const size_t separator = format == LogFormat::Comma ? 2 : 0;
    uint64_t at = 0;
    for (const Entry& e : back.entries) {
      EXPECT_EQ(e.offset, at == 0 ? 0 : at + separator);
      at = e.offset + e.size;
    }
    EXPECT_EQ(at, bytes.size());
  }
}

}  // namespace
}  // namespace reader_test
