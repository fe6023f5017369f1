// Dump and compile are each other's inverse: a dumped table compiles back to
// the identical bytes, for sources written by hand and for record texts of
// any bytes at all; a table the compiler cannot write is refused by name.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "table/record.h"
#include "table_tools.h"
#include "tool_error.h"

namespace {

using dizez::tool::CompileTableSource;
using dizez::tool::DumpTable;
using dizez::tool::Failure;

// Two labels, so that a message tells whether the dump of the table or the compile of the dumped
// source failed.
constexpr char kTable[] = "test.tbl";
constexpr char kDumped[] = "dumped.msg";

// A table made byte by byte: a valid header, then these records.
struct Raw {
  // Neither the number nor the level is checked, so that tables the compiler would refuse can be
  // built as well.
  int16_t number;
  int16_t level;
  std::string field;  // exactly 200 bytes
};
// The header field must be exactly 200 bytes as well: replace() with another length would move all
// the records behind it. The header's number and level stay 0 from the initial fill.
std::string TableOf(const std::string& headerField, const std::vector<Raw>& records) {
  std::string bytes(kRecordSize * (records.size() + 1), '\0');
  bytes.replace(kMessageTextOffset, kMessageTextSize, headerField);
  for (size_t i = 0; i < records.size(); ++i) {
    bytes.replace((i + 1) * kRecordSize + kMessageTextOffset, kMessageTextSize, records[i].field);
    // Taken again for each record and after replace(), which may invalidate pointers into the
    // string.
    uint8_t* record = reinterpret_cast<uint8_t*>(bytes.data()) + (i + 1) * kRecordSize;
    EncodeInt16(record + kNumberOffset, records[i].number);
    EncodeInt16(record + kLevelOffset, records[i].level);
  }
  return bytes;
}

std::string DefaultHeader() {
  return std::string(kHeaderText) + std::string(kMessageTextSize - kHeaderTextSize, '\0');
}

// Checks both directions: the dump compiles to the same bytes, and dumping that result gives the
// same source. A dump the compiler refuses throws and fails the test as well.
void ExpectFixedPoint(const std::string& table) {
  const std::string source = DumpTable(table, kTable);
  EXPECT_EQ(CompileTableSource(source, kDumped), table) << source;
  EXPECT_EQ(DumpTable(CompileTableSource(source, kDumped), kTable), source);
}

TEST(TableRoundTrip, SourcesCompileDumpAndCompileToTheSameBytes) {
  const std::string long200(kMessageTextSize, 'L');
  // Picked for what a dump could lose: padding that changes between records, blanks at either end,
  // a zero byte in the middle of a text, the lowest level, a header with more text, and texts that
  // begin with a quote or a #.
  const char* const sources[] = {
      "",
      "1 10 One\n2 20 Two\n",
      "%pad space\n1 1 spaced\n%pad zero\n2 2 zeroed\n%pad space\n3 3 \"\"\n4 4 \"  lead\"\n",
      "1 1 Line one\\r\\nLine two\n2 -32768 \\x00hidden after a zero\n3 0 \"tail  \"\n",
      "%pad space\n%header \"JX DIZ entry.\"\n5 5 x\n",
      "%header \"JX DIZ entry. version 2\\t\\x01\"\n7 7 \\\"quoted\\\" \\\\ back\n",
      "1 1 \\xE9t\\xE9 caf\\xE9\n2 2 \"\\\"starts with a quote\"\n3 3 #not a comment\n",
  };
  for (const char* source : sources) {
    SCOPED_TRACE(source);
    ExpectFixedPoint(CompileTableSource(source, "hand.msg"));
  }
  // With all 200 bytes taken there is no padding in the record to tell the dump which kind was
  // used.
  ExpectFixedPoint(CompileTableSource("%pad space\n1 1 " + long200 + "\n", "hand.msg"));
}

TEST(TableRoundTrip, FieldsOfAnyBytesRoundTrip) {
  // The seed is fixed, so a failure comes back on the next run with the same standard library.
  std::mt19937 random(20240308);
  std::uniform_int_distribution<int> byte(0, 255);
  // Both ends are included, so empty texts and full fields can occur.
  std::uniform_int_distribution<int> length(0, static_cast<int>(kMessageTextSize));
  const char tails[] = {'\0', ' ', 'x', '\t'};
  std::vector<Raw> records;
  for (int16_t number = 1; number <= 200; ++number) {
    std::string field;
    const int text = length(random);
    for (int i = 0; i < text; ++i) {
      // Mostly the awkward bytes: zero, space, quote, backslash, CR, LF, high.
      const char awkward[] = {'\0', ' ', '"', '\\', '\r', '\n', '\x80', '\xFF', 'a', '#'};
      // Positions 0, 3, 6 and so on take any byte value; the others draw one of the ten awkward
      // bytes.
      field.push_back(i % 3 == 0 ? static_cast<char>(byte(random)) : awkward[byte(random) % 10]);
    }
    // Fills the rest of the field with one of four bytes. Number 1 gets spaces, 2 gets x, 3 gets
    // tabs and 4 gets zeros, so some tails look like padding and some cannot be.
    field.resize(kMessageTextSize, tails[number % 4]);
    // Gives levels from -128 to 127, so negative ones are covered.
    records.push_back({number, static_cast<int16_t>(byte(random) - 128), field});
  }
  ExpectFixedPoint(TableOf(DefaultHeader(), records));
  // A header with bytes after its text.
  std::string header = DefaultHeader();
  // Byte 150 lies far behind the 13-byte header text. The header stays valid, but the dump has to
  // carry the extra byte along.
  header[150] = '\x7F';
  ExpectFixedPoint(TableOf(header, records));
  // 13 bytes of text and 187 spaces make the 200-byte field: a space-padded header without
  // messages.
  ExpectFixedPoint(TableOf(std::string(kHeaderText) + std::string(187, ' '), {}));
}

TEST(TableRoundTrip, DumpRefusesTablesTheCompilerCannotWrite) {
  const std::string field(kMessageTextSize, '\0');
  struct Case {
    const char* what;
    std::string table;
    const char* error;
  };
  // The bad header lacks only the final full stop, 12 bytes and 188 zeros. An equal number is
  // refused in the same words as a lower one, since numbers must rise strictly from record to
  // record.
  const Case cases[] = {
      {"empty file", "", "test.tbl: no valid header record"},
      {"bad header", TableOf(std::string("JX DIZ entry") + std::string(188, '\0'), {}),
       "test.tbl: no valid header record"},
      {"trailing piece", TableOf(DefaultHeader(), {{1, 1, field}}) + "abc",
       "test.tbl: a trailing piece of 3 bytes follows the last record"},
      {"out of order", TableOf(DefaultHeader(), {{30, 1, field}, {20, 1, field}}),
       "test.tbl: record 2 has number 20, not above the number before it"},
      {"duplicate", TableOf(DefaultHeader(), {{20, 1, field}, {20, 1, field}}),
       "test.tbl: record 2 has number 20, not above"},
      {"zero", TableOf(DefaultHeader(), {{0, 1, field}}),
       "test.tbl: record 1 has number 0, at or below 0"},
      {"negative", TableOf(DefaultHeader(), {{-7, 1, field}}),
       "test.tbl: record 1 has number -7, at or below 0"},
  };
  for (const Case& c : cases) {
    try {
      DumpTable(c.table, kTable);
      // Reached only if DumpTable returned instead of throwing.
      ADD_FAILURE() << c.what << " was dumped";
    } catch (const Failure& error) {
      EXPECT_EQ(std::string(error.what()).rfind(c.error, 0), 0u) << c.what << ": " << error.what();
    }
  }
}

TEST(TableRoundTrip, DumpWritesPlainTextsBareAndPadsOnlyWhereTheyChange) {
  const std::string table =
      CompileTableSource("%pad space\n1 5 Hello\n2 6 World\n3 7 \" x\"\n", "a.msg");
  // One %pad line serves all three messages because the padding never changes. The third text is
  // quoted since a bare text would lose its leading blank.
  EXPECT_EQ(DumpTable(table, kTable),
            "# message table, 3 messages\n"
            "%pad space\n"
            "1 5 Hello\n"
            "2 6 World\n"
            "3 7 \" x\"\n");
}

// What a dump shows: blanks at the end of a quoted text under space
// padding, and well-formed UTF-8 as it is; other high bytes as escapes.
TEST(TableRoundTrip, DumpGivesBackBlanksAndUtf8AsWritten) {
  struct Case {
    const char* what;
    std::string source;  // one message line, under %pad space
    std::string dumped;  // the line the dump writes for it
  };
  // A zero byte written after a blank gives the same record as the one the compiler adds itself,
  // so it is dumped without the escape. C3 before b, E2 82 at the end, the overlong C0 AF and the
  // surrogate ED A0 80 are not well-formed UTF-8 and must stay escapes.
  const std::vector<Case> cases = {
      {"trailing blanks", "1 1 \"  a quoted text keeps its blanks  \"",
       "1 1 \"  a quoted text keeps its blanks  \""},
      {"only blanks", "1 1 \"   \"", "1 1 \"   \""},
      {"a zero byte after a blank", "1 1 \"a \\x00\"", "1 1 \"a \""},
      {"UTF-8 of every length", "1 1 caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "1 1 caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"UTF-8 in a quoted text", "1 1 \"\xC3\xA9 \"", "1 1 \"\xC3\xA9 \""},
      {"a lone lead byte", "1 1 a\\xC3b", "1 1 a\\xC3b"},
      {"a lead byte at the end", "1 1 a\\xE2\\x82", "1 1 a\\xE2\\x82"},
      {"an overlong form", "1 1 \\xC0\\xAF", "1 1 \\xC0\\xAF"},
      {"a surrogate", "1 1 \\xED\\xA0\\x80", "1 1 \\xED\\xA0\\x80"},
      {"Latin-1", "1 1 caf\\xE9", "1 1 caf\\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string table = CompileTableSource("%pad space\n" + c.source + "\n", "hand.msg");
    const std::string dumped = DumpTable(table, kTable);
    // The whole dump is compared, so an extra %pad or %header line would fail as well.
    EXPECT_EQ(dumped, "# message table, 1 messages\n%pad space\n" + c.dumped + "\n");
    ExpectFixedPoint(table);
  }
}

TEST(TableRoundTrip, FieldsOfUtf8PiecesRoundTrip) {
  std::mt19937 random(19940308);
  // Whole characters of 2, 3 and 4 bytes next to fragments of them. Fragments can join by chance:
  // C3 followed by 82 is a well-formed character. The zero byte is built by length, because the
  // literal "\0" would make an empty string.
  const std::vector<std::string> pieces = {"\xC3\xA9",
                                           "\xE2\x82\xAC",
                                           "\xF0\x9F\x98\x80",
                                           "\xC3",
                                           "\x82",
                                           "\xE2\x82",
                                           " ",
                                           std::string(1, '\0'),
                                           "a",
                                           "\""};
  std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
  const char tails[] = {'\0', ' ', 'x'};
  std::vector<Raw> records;
  for (int16_t number = 1; number <= 300; ++number) {
    std::string field;
    while (field.size() < kMessageTextSize) field += pieces[pick(random)];
    // Cuts the text to a length that depends on the number, 0 at number 200, and may cut through
    // the middle of a character.
    field.resize(static_cast<size_t>(number) % kMessageTextSize);
    // The tail byte then fills the field: number 3 gets zeros, 4 gets spaces and 5 gets x.
    field.resize(kMessageTextSize, tails[number % 3]);
    records.push_back({number, 1, field});
  }
  ExpectFixedPoint(TableOf(DefaultHeader(), records));
}

}  // namespace
