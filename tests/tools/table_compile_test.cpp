// The table compiler: the file it writes (header, records, padding,
// escapes, the two text forms, %header), every refusal with its file:line,
// and that a refused compile leaves nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "commands.h"
#include "table/record.h"
#include "table_tools.h"
#include "tool_error.h"
#include "tool_support.h"

namespace {

using dizez::tool::CompileTableSource;
using dizez::tool::Failure;
using namespace dizez_tool_test;

// Handed to the compiler beside the source text as the name to put in messages: the expected
// errors below begin with it, as in "test.msg:3:", so a change here must be made there too.
constexpr char kSource[] = "test.msg";

std::string Compile(const std::string& source) {
  return CompileTableSource(source, kSource);
}

// Returns the text of the Failure. A source that compiles gives "(compiled)", which begins like
// none of the expected errors, so a wrongly accepted source fails the comparison instead of
// passing unseen.
std::string CompileError(const std::string& source) {
  try {
    Compile(source);
  } catch (const Failure& error) {
    return error.what();
  }
  return "(compiled)";
}

// Reads the number from the first two bytes of a record. Record 0 is the header, so the first
// message is record 1. The index is not checked against the table's size: the caller must know
// that the record exists.
int16_t NumberOf(const std::string& table, size_t record) {
  return DecodeInt16(reinterpret_cast<const uint8_t*>(table.data()) + record * kRecordSize);
}
int16_t LevelOf(const std::string& table, size_t record) {
  return DecodeInt16(reinterpret_cast<const uint8_t*>(table.data()) + record * kRecordSize +
                     kLevelOffset);
}
// Returns the whole fixed-size field, padding included, so the tests see every pad byte. On a
// table cut short substr gives fewer bytes, or throws when the field would start past the end.
std::string FieldOf(const std::string& table, size_t record) {
  return table.substr(record * kRecordSize + kMessageTextOffset, kMessageTextSize);
}
// Builds the expected field: "First message" is 13 bytes, so 187 fill bytes follow. The text must
// not be longer than the field, as the unsigned subtraction would wrap to a huge count.
std::string Padded(const std::string& text, char fill) {
  return text + std::string(kMessageTextSize - text.size(), fill);
}

TEST(TableCompile, WritesTheHeaderThenOneRecordPerMessage) {
  const std::string table = Compile(
      "# comment\n"
      "\n"
      "  10 5 First message\n"
      "20 -3 Second  message  \n"
      "32767 32767 Last\n");
  // The comment and the blank line make no record: three messages and the header give four. This
  // is an ASSERT because the readers below index into the table without a bounds check.
  ASSERT_EQ(table.size(), 4 * kRecordSize);
  EXPECT_EQ(NumberOf(table, 0), 0);
  EXPECT_EQ(LevelOf(table, 0), 0);
  EXPECT_EQ(FieldOf(table, 0), Padded("JX DIZ entry.", '\0'));
  EXPECT_EQ(NumberOf(table, 1), 10);
  EXPECT_EQ(LevelOf(table, 1), 5);
  EXPECT_EQ(FieldOf(table, 1), Padded("First message", '\0'));
  EXPECT_EQ(LevelOf(table, 2), -3);
  EXPECT_EQ(FieldOf(table, 2), Padded("Second  message", '\0'));  // trailing blanks dropped
  EXPECT_EQ(NumberOf(table, 3), 32767);
  // Looks at the raw bytes, so the byte order is checked without DecodeInt16: 32767 is 0x7FFF,
  // stored as FF, then 7F.
  EXPECT_EQ(table.substr(3 * kRecordSize, 2), "\xFF\x7F");  // little-endian
}

TEST(TableCompile, AnEmptySourceIsAHeaderOnly) {
  EXPECT_EQ(Compile("").size(), kRecordSize);
  // With CR LF line ends the second line is a lone CR, which must count as blank and not as a
  // message without a number.
  EXPECT_EQ(Compile("# nothing\r\n\r\n").size(), kRecordSize);
}

TEST(TableCompile, EscapesAndTheQuotedForm) {
  struct Case {
    const char* line;
    // A std::string, since one case holds a zero byte: its length of 4 is given outright, where a
    // plain literal would end after "Az".
    std::string text;
  };
  // C++ takes one level of backslashes, so \\x41 here reaches the compiler as \x41. Quotes enclose
  // the text only when it starts with one; further in they are ordinary characters, as are # and
  // %. Blanks after the closing quote are dropped, those inside are kept.
  const Case cases[] = {
      {"1 1 Line one\\r\\nLine two", "Line one\r\nLine two"},
      {"1 1 tab\\there \\\\ back \\\" quote", "tab\there \\ back \" quote"},
      {"1 1 \\x41\\x7a\\x00\\xFF", std::string("Az\0\xFF", 4)},
      {"1 1 \"  kept blanks  \"", "  kept blanks  "},
      {"1 1 \"say \\\"hi\\\"\"   ", "say \"hi\""},
      {"1 1 \"\"", ""},
      {"1 1", ""},
      {"1 1 a \"quote\" inside", "a \"quote\" inside"},
      {"1 1 Order #55812 %done", "Order #55812 %done"},
      {"1 1 CRLF source\r", "CRLF source"},
  };
  for (const Case& c : cases) {
    const std::string table = Compile(c.line);
    EXPECT_EQ(FieldOf(table, 1), Padded(c.text, '\0')) << c.line;
  }
}

// A %pad line holds for the messages after it and makes no record, so the record indexes below
// count messages only. The empty text of message 3 shows the padding alone.
TEST(TableCompile, PaddingFollowsTheLatestPadDirective) {
  const std::string table = Compile(
      "1 1 zero\n"
      "%pad space\n"
      "2 1 space\n"
      "3 1 \"\"\n"
      "%pad zero\n"
      "4 1 zero again\n");
  EXPECT_EQ(FieldOf(table, 1), Padded("zero", '\0'));
  EXPECT_EQ(FieldOf(table, 2), Padded("space", ' '));
  EXPECT_EQ(FieldOf(table, 3), std::string(kMessageTextSize, ' '));
  EXPECT_EQ(FieldOf(table, 4), Padded("zero again", '\0'));
}

// The longest text allowed: it leaves no room for a pad byte or a closing zero. The refusal of 201
// bytes is tested below.
TEST(TableCompile, ATextOfExactly200BytesFillsTheField) {
  const std::string full(kMessageTextSize, 'x');
  EXPECT_EQ(FieldOf(Compile("1 1 " + full), 1), full);
}

// The header is padded like a message, with blanks here because %pad comes before it. The longer
// text must still pass IsValidTableHeader, the check on the finished table's header.
TEST(TableCompile, HeaderDirectiveGivesTheHeaderText) {
  const std::string table = Compile("%pad space\n%header \"JX DIZ entry. Orders v2\"\n1 1 a\n");
  EXPECT_EQ(FieldOf(table, 0), Padded("JX DIZ entry. Orders v2", ' '));
  EXPECT_TRUE(IsValidTableHeader(reinterpret_cast<const uint8_t*>(table.data()), table.size()));
}

TEST(TableCompile, RefusesNamingFileAndLine) {
  const std::string over(kMessageTextSize + 1, 'x');
  struct Case {
    std::string source;
    std::string error;
  };
  const Case cases[] = {
      {"0 1 zero", "test.msg:1: number 0 is outside 1 to 32767"},
      {"\n-5 1 negative", "test.msg:2: number -5 is outside 1 to 32767"},
      {"32768 1 big", "test.msg:1: number 32768 is outside 1 to 32767"},
      {"99999999999999999999 1 huge",
       "test.msg:1: number 99999999999999999999 is outside 1 to 32767"},
      {"1 1 a\n2 1 b\n2 1 c", "test.msg:3: number 2 is given twice (first at line 2)"},
      {"5 1 a\n3 1 b", "test.msg:2: number 3 is out of order: it comes after 5 (line 1)"},
      {"1 1 " + over, "test.msg:1: the text is 201 bytes, more than 200"},
      {"1 1 \"" + std::string(199, 'x') + "\\x41\\x42\"", "test.msg:1: the text is 201 bytes"},
      {"1 40000 x", "test.msg:1: level 40000 is outside -32768 to 32767"},
      {"x 1 text", "test.msg:1: expected a message number, found \"x\""},
      {"1", "test.msg:1: the level is missing after the number"},
      {"1 high text", "test.msg:1: expected a level, found \"high\""},
      {"1 1 bad \\q escape", "test.msg:1: unknown escape \\q"},
      {"1 1 \\x4", "test.msg:1: \\x takes two hexadecimal digits"},
      {"1 1 \\xZZ", "test.msg:1: \\x takes two hexadecimal digits"},
      {"1 1 ends in \\", "test.msg:1: a backslash ends the text"},
      {"1 1 \"open", "test.msg:1: the quoted text has no closing quote"},
      {"1 1 \"closed\" extra", "test.msg:1: something follows the closing quote"},
      {"%pad tabs", "test.msg:1: %pad takes zero or space"},
      {"%colour red", "test.msg:1: unknown directive %colour"},
      {"1 1 a\n%header \"JX DIZ entry.\"", "test.msg:2: %header must come before the first"},
      {"%header \"JX DIZ entry\"", "test.msg:1: the header text must begin with \"JX DIZ entry.\""},
      {"%header \"JX DIZ entry.\"\n%header \"JX DIZ entry.\"",
       "test.msg:2: the header is given twice (first at line 1)"},
  };
  for (const Case& c : cases) {
    const std::string error = CompileError(c.source);
    // rfind from position 0 matches only at the start, so each case gives the beginning of its
    // error and the compiler may add more after it, such as the list of escapes.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << "source: " << c.source << "\nerror: " << error;
  }
}

// One bad line does not stop the compile: 0 is refused, 5 is accepted, 4 is refused against that
// 5, and 6 is in order, so only its escape is reported. The whole text is compared, so an extra
// error would show.
TEST(TableCompile, ReportsEveryErrorOnALineOfItsOwn) {
  const std::string error = CompileError("0 1 a\n5 1 b\n4 1 c\n6 1 \\q\n");
  EXPECT_EQ(error,
            "test.msg:1: number 0 is outside 1 to 32767\n"
            "test.msg:3: number 4 is out of order: it comes after 5 (line 2)\n"
            "test.msg:4: unknown escape \\q; the escapes are \\r \\n \\t \\\\ \\\" \\xHH");
}

TEST(TableCompile, ARefusedCompileLeavesTheOldTableAndNoTemporaryFile) {
  TempDir dir;
  const std::string source = dir.Path("orders.msg");
  const std::string table = dir.Path("orders.tbl");
  WriteFile(table, "old table");
  WriteFile(source, "1 1 fine\n1 1 twice\n");
  EXPECT_THROW(dizez::tool::CompileTable(source, table), Failure);
  EXPECT_EQ(ReadFile(table), "old table");
  // The full listing is compared, so a temporary file left behind would appear as a third name.
  EXPECT_EQ(ListDirectory(dir.Root()), (std::vector<std::string>{"orders.msg", "orders.tbl"}));

  WriteFile(source, "1 1 fine\n");
  dizez::tool::CompileTable(source, table);
  EXPECT_EQ(ReadFile(table), Compile("1 1 fine\n"));
  EXPECT_EQ(ListDirectory(dir.Root()), (std::vector<std::string>{"orders.msg", "orders.tbl"}));
}

TEST(TableCompile, AnUnwritableTargetIsAFailureNamingIt) {
  TempDir dir;
  const std::string source = dir.Path("a.msg");
  WriteFile(source, "1 1 x\n");
  const std::string target = dir.Path("missing/a.tbl");
  try {
    dizez::tool::CompileTable(source, target);
    // Reached only when nothing was thrown; without it a compile that wrongly succeeds would pass
    // the test.
    ADD_FAILURE() << "compiled into a missing directory";
  } catch (const Failure& error) {
    EXPECT_EQ(std::string(error.what()).rfind("cannot write " + target + ": ", 0), 0u)
        << error.what();
  }
}

TEST(TableCompile, RefusesToWriteOverItsOwnSource) {
  TempDir dir;
  const std::string source = dir.Path("same.msg");
  const std::string text = "1 1 fine\n";
  WriteFile(source, text);
  ASSERT_EQ(::symlink("same.msg", dir.Path("link.tbl").c_str()), 0);
  // Three ways to name one file: the same path, a path with "./" in it, and a link. Comparing the
  // path strings would catch only the first.
  for (const std::string& output : {source, dir.Path("./same.msg"), dir.Path("link.tbl")}) {
    SCOPED_TRACE(output);
    try {
      dizez::tool::CompileTable(source, output);
      ADD_FAILURE() << "compiled over its source";
    } catch (const Failure& error) {
      EXPECT_NE(std::string(error.what()).find("is the source itself"), std::string::npos)
          << error.what();
    }
    EXPECT_EQ(ReadFile(source), text);
  }
}

// The table replaces the file a link names, with that file's permissions,
// and a pipe (or a device: -o /dev/null) is written to, not replaced. Before,
// the link, the pipe or the device itself was replaced by a new 0644 file.
TEST(TableCompile, WritesThroughALinkAndIntoAPipe) {
  TempDir dir;
  const std::string source = dir.Path("a.msg");
  WriteFile(source, "1 1 x\n");
  const std::string table = Compile("1 1 x\n");
  // With follow false, lstat describes the link itself; with true, stat describes the file it
  // leads to. The zeroed struct gives mode 0 when the call fails, so the checks on the result fail
  // too.
  const auto modeOf = [](const std::string& path, bool follow) {
    struct stat info {};
    EXPECT_EQ(follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode;
  };

  ASSERT_EQ(::mkdir(dir.Path("tables").c_str(), 0755), 0);
  WriteFile(dir.Path("tables/a.tbl"), "old table");
  // 0640 differs from the 0644 a new file would commonly get, so permissions that were not carried
  // over show up.
  ASSERT_EQ(::chmod(dir.Path("tables/a.tbl").c_str(), 0640), 0);
  ASSERT_EQ(::symlink("tables/a.tbl", dir.Path("link.tbl").c_str()), 0);
  dizez::tool::CompileTable(source, dir.Path("link.tbl"));
  EXPECT_TRUE(S_ISLNK(modeOf(dir.Path("link.tbl"), false)));
  EXPECT_EQ(ReadFile(dir.Path("tables/a.tbl")), table);
  EXPECT_EQ(modeOf(dir.Path("tables/a.tbl"), true) & 07777, 0640u);
  EXPECT_EQ(ListDirectory(dir.Path("tables")), std::vector<std::string>{"a.tbl"});

  const std::string pipe = dir.Path("pipe.tbl");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
  // The reader must be open before the compile, since opening a pipe for writing normally waits
  // for a reader and this thread would hang. O_NONBLOCK lets this open return without a writer.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  dizez::tool::CompileTable(source, pipe);
  // One byte longer than the table, so that surplus output would show in the comparison.
  std::string got(table.size() + 1, '\0');
  const ssize_t read = ::read(reader, got.data(), got.size());
  ::close(reader);
  EXPECT_EQ(got.substr(0, read > 0 ? static_cast<size_t>(read) : 0), table);
  EXPECT_TRUE(S_ISFIFO(modeOf(pipe, false)));
  EXPECT_EQ(ListDirectory(dir.Root()),
            (std::vector<std::string>{"a.msg", "link.tbl", "pipe.tbl", "tables"}));
}

// A link whose file is missing makes that file (through a chain of links
// too) and stays a link; a loop of links, or a link into a missing
// directory, is refused and leaves every link as it was. Before, the link
// itself was replaced by the table.
TEST(TableCompile, ALinkToAMissingFileMakesItAndALoopIsRefused) {
  TempDir dir;
  const std::string source = dir.Path("a.msg");
  WriteFile(source, "1 1 x\n");
  const std::string table = Compile("1 1 x\n");
  ASSERT_EQ(::mkdir(dir.Path("tables").c_str(), 0755), 0);
  // A relative link is resolved from the directory that holds it: out.tbl leads to tables/hop,
  // whose "end.tbl" is therefore tables/end.tbl. Each case fills either made or reason, never
  // both.
  const struct {
    const char* label;
    std::vector<std::pair<std::string, std::string>> links;  // name, what it names
    std::string made;                                       // "" when refused
    std::string reason;
  } cases[] = {
      {"a dangling link", {{"out.tbl", "tables/new.tbl"}}, "tables/new.tbl", ""},
      {"a chain of two", {{"out.tbl", "tables/hop"}, {"tables/hop", "end.tbl"}}, "tables/end.tbl",
       ""},
      {"an absolute link", {{"out.tbl", dir.Path("tables/abs.tbl")}}, "tables/abs.tbl", ""},
      {"a loop", {{"out.tbl", "back.tbl"}, {"back.tbl", "out.tbl"}}, "",
       "Too many levels of symbolic links"},
      {"a link to itself", {{"out.tbl", "out.tbl"}}, "", "Too many levels of symbolic links"},
      {"a link into a missing directory", {{"out.tbl", "nowhere/a.tbl"}}, "",
       "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const auto& [name, named] : c.links) {
      ASSERT_EQ(::symlink(named.c_str(), dir.Path(name).c_str()), 0);
    }
    const std::string output = dir.Path("out.tbl");
    try {
      dizez::tool::CompileTable(source, output);
      // Fails when a case meant to be refused was written. In the opposite mistake, the catch
      // below compares the error with an empty reason and fails as well.
      EXPECT_NE(c.made, "") << "written";
    } catch (const Failure& error) {
      EXPECT_EQ(error.what(), "cannot write " + output + ": " + c.reason);
    }
    for (const auto& [name, named] : c.links) {
      struct stat info {};
      // lstat, because stat would follow the link and fail on a loop or a missing target.
      ASSERT_EQ(::lstat(dir.Path(name).c_str(), &info), 0) << name;
      EXPECT_TRUE(S_ISLNK(info.st_mode)) << name << " stays a link";
    }
    if (!c.made.empty()) {
      EXPECT_EQ(ReadFile(dir.Path(c.made)), table);
      // The made file and the links are removed so that the next case can reuse the names. The
      // listings below then show that no temporary file is left in either directory.
      EXPECT_EQ(::unlink(dir.Path(c.made).c_str()), 0);
    }
    for (const auto& [name, named] : c.links) ::unlink(dir.Path(name).c_str());
    EXPECT_EQ(ListDirectory(dir.Root()), (std::vector<std::string>{"a.msg", "tables"}));
    EXPECT_EQ(ListDirectory(dir.Path("tables")), std::vector<std::string>{});
  }
}

// Under space padding a quoted text's trailing blanks are followed by one
// zero byte, so that they are not taken for padding.
TEST(TableCompile, SpacePaddingKeepsTheBlanksOfAQuotedText) {
  const std::string table = Compile(
      "%pad space\n1 1 \"  kept  \"\n2 2 \"  lead\"\n3 3 \"\"\n"
      "4 4 \"" +
      std::string(199, 'x') + " \"\n%pad zero\n5 5 \"zero  \"\n");
  // The text is 8 bytes, the zero is the ninth, and 191 blanks fill the rest. Message 2 ends in no
  // blank and message 3 is empty, so neither gets a zero.
  EXPECT_EQ(FieldOf(table, 1), Padded(std::string("  kept  \0", 9), ' '));
  EXPECT_EQ(FieldOf(table, 2), Padded("  lead", ' '));
  EXPECT_EQ(FieldOf(table, 3), Padded("", ' '));
  // 199 x's and one blank fill all 200 bytes: there is no padding to tell the blank from, and no
  // room for the zero.
  EXPECT_EQ(FieldOf(table, 4), std::string(199, 'x') + " ");
  EXPECT_EQ(FieldOf(table, 5), Padded("zero  ", '\0'));
}

}  // namespace
