// Logs damaged as a killed writer, an outside appender or a wrong file
// leave them: the broken piece is reported by offset and passed over, and
// every whole entry around it is read.
#include <string>
#include <vector>

#include "reader_support.h"

namespace reader_test {
namespace {

// Three real entries of a log, as bytes, and where each begins.
struct ThreeEntries {
  std::string bytes;
  std::vector<Entry> entries;
};

class Damaged : public ReaderTest {
 protected:
  ThreeEntries Three(LogFormat format) {
    ErrorDescription described;
    Log(format, described);
    described.message = "the second, to be torn";
    described.fields = {"one", "two", "three", "four", "five"};
    Log(format, described);
    described.number = 3;
    described.levelOverride = 5;
    described.answer = 1;
    Log(format, described);
    ThreeEntries three;
    three.bytes = LogBytes(format);
    three.entries = ReadBytes(three.bytes).entries;
    EXPECT_EQ(three.entries.size(), 3u);
    return three;
  }
};

void ExpectSame(const Entry& got, const Entry& want, uint64_t shift) {
  EXPECT_EQ(got.offset, want.offset - shift);
  EXPECT_EQ(got.size, want.size);
  EXPECT_EQ(got.number, want.number);
  EXPECT_EQ(got.message, want.message);
  EXPECT_EQ(got.logText, want.logText);
  ASSERT_EQ(got.userFields.size(), want.userFields.size());
}

// The second entry keeps only its first bytes (a writer killed there); a
// fence may stand before the third.
TEST_F(Damaged, TornEntryIsReportedAndTheNextIsRead) {
  struct Cut {
    const char* what;
    size_t (*keep)(size_t size);  // bytes of the second entry kept
  };
  const std::vector<Cut> cuts = {{"in its first line", [](size_t) -> size_t { return 10; }},
                                 {"after its timestamp", [](size_t) -> size_t { return 100; }},
                                 {"halfway", [](size_t size) { return size / 2; }},
                                 {"near the end", [](size_t size) { return size - 20; }},
                                 {"before the last byte", [](size_t size) { return size - 1; }}};
  for (LogFormat format : EveryFormat()) {
    const ThreeEntries three = Three(format);
    const Entry& second = three.entries[1];
    const Entry& third = three.entries[2];
    // The comma separator before the third stays with it. The writers fence
    // a torn entry: a line end after a text entry's last line, a quote that
    // closes a comma record's open field.
    const size_t separator = format == LogFormat::Comma ? 2 : 0;
    const std::vector<std::string> fences = {"", format == LogFormat::Text ? "\r\n" : "\""};
    for (const Cut& cut : cuts) {
      for (const std::string& fence : fences) {
        SCOPED_TRACE(std::string(cut.what) + (fence.empty() ? "" : ", fenced") +
                     (" (" + std::string(dizez::logs::FormatName(format)) + ")"));
        const size_t keep = cut.keep(second.size);
        const std::string torn = three.bytes.substr(second.offset, keep);
        const std::string bytes = three.bytes.substr(0, second.offset) + torn + fence +
                                  three.bytes.substr(third.offset - separator);
        const ReadBack back = ReadBytes(bytes);
        if (torn + fence == three.bytes.substr(second.offset, second.size)) {
          // The fence put back the one byte that was missing.
          EXPECT_EQ(back.entries.size(), 3u);
          EXPECT_TRUE(back.problems.empty());
          continue;
        }
        ASSERT_EQ(back.entries.size(), 2u);
        ExpectSame(back.entries[0], three.entries[0], 0);
        ExpectSame(back.entries[1], third, second.size - keep - fence.size());
        ASSERT_EQ(back.problems.size(), 1u);
        EXPECT_EQ(back.problems[0].kind, Problem::Kind::Torn);
        EXPECT_EQ(back.problems[0].offset, second.offset);
        EXPECT_EQ(back.problems[0].size, keep + fence.size());
      }
    }
  }
}

TEST_F(Damaged, TornLastEntryIsReported) {
  for (LogFormat format : EveryFormat()) {
    SCOPED_TRACE(dizez::logs::FormatName(format));
    const ThreeEntries three = Three(format);
    const std::string bytes = three.bytes.substr(0, three.bytes.size() - 1);
    const ReadBack back = ReadBytes(bytes);
    EXPECT_EQ(back.entries.size(), 2u);
    ASSERT_EQ(back.problems.size(), 1u);
    EXPECT_EQ(back.problems[0].kind, Problem::Kind::Torn);
    EXPECT_EQ(back.problems[0].offset, three.entries[2].offset);
  }
}

// Bytes that belong to no entry: before the first, between two (an outside
// appender's line), or a file that is no log at all.
TEST_F(Damaged, StrayBytesAreReportedAndPassedOver) {
  for (LogFormat format : EveryFormat()) {
    SCOPED_TRACE(dizez::logs::FormatName(format));
    const ThreeEntries three = Three(format);
    const std::string junk = "backup done at 02:00\n";
    struct Case {
      const char* what;
      std::string bytes;
      size_t entries;
      uint64_t offset;
    };
    const size_t second = three.entries[1].offset - (format == LogFormat::Comma ? 2 : 0);
    const std::vector<Case> cases = {
        {"before the first", junk + three.bytes, 3, 0},
        {"between two", three.bytes.substr(0, second) + junk + three.bytes.substr(second), 3,
         second},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      const ReadBack back = ReadBytes(c.bytes);
      EXPECT_EQ(back.entries.size(), c.entries);
      ASSERT_EQ(back.problems.size(), 1u);
      EXPECT_EQ(back.problems[0].offset, c.offset);
      EXPECT_EQ(back.problems[0].size, junk.size());
    }
  }
  const std::string notALog = "no log here\r\n\"neither here\",1,2\r\n";
  const ReadBack none = ReadBytes(notALog);
  EXPECT_TRUE(none.entries.empty());
  ASSERT_EQ(none.problems.size(), 1u);
  EXPECT_EQ(none.problems[0].kind, Problem::Kind::Stray);
  EXPECT_EQ(none.problems[0].size, notALog.size());
  EXPECT_TRUE(ReadBytes("").problems.empty());
}

}  // namespace
}  // namespace reader_test
