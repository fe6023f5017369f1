// The reader as a stream: the same entries and problems whatever pieces the
// bytes come in; an entry at the end is handed over only once it is known
// to be whole; a restart reads a new file from its start; timestamps and
// times as the filters take them; the words that name the formats.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader_support.h"

namespace reader_test {
namespace {

using dizez::logs::LogParser;
using dizez::logs::ParseIsoTime;
using dizez::logs::ParseTimestamp;

class Stream : public ReaderTest {
 protected:
  // A log with a torn entry and stray bytes in it, so that every way of
  // settling a piece is taken.
  std::string Damaged(LogFormat format) {
    ErrorDescription described;
    described.message = "line one\r\n\"Tue Mar 08 14:05:09 1994\",\"looks like a record\"";
    Log(format, described);
    Log(format, ErrorDescription{});
    const std::string whole = LogBytes(format);
    Log(format, ErrorDescription{});
    const std::string three = LogBytes(format);
    const std::string last = three.substr(whole.size());
    return "junk\r\n" + whole.substr(0, whole.size() - 30) + last;
  }
};

std::string Describe(const ReadBack& back) {
  std::string text;
  for (const Entry& e : back.entries) {
    text +=
        "entry " + std::to_string(e.offset) + "+" + std::to_string(e.size) + " " + e.message + "\n";
  }
  for (const Problem& p : back.problems) {
    text += std::string(dizez::logs::KindName(p.kind)) + " " + std::to_string(p.offset) + "+" +
            std::to_string(p.size) + "\n";
  }
  return text;
}

TEST_F(Stream, AnyPiecesGiveWhatTheWholeGives) {
  for (LogFormat format : EveryFormat()) {
    SCOPED_TRACE(dizez::logs::FormatName(format));
    const std::string bytes = Damaged(format);
    const ReadBack whole = ReadBytes(bytes);
    EXPECT_EQ(whole.entries.size(), 2u);
    EXPECT_EQ(whole.problems.size(), 2u) << Describe(whole);
    for (size_t piece : {1, 2, 7, 79, 80, 81, 4096}) {
      SCOPED_TRACE(piece);
      EXPECT_EQ(Describe(ReadBytes(bytes, piece)), Describe(whole));
    }
  }
}

// A whole entry at the end waits for SettleTail (the writer closed) or the
// end; an unfinished one is kept through SettleTail and is torn at the end.
TEST_F(Stream, EntryAtTheEndWaitsUntilItIsKnownWhole) {
  for (LogFormat format : EveryFormat()) {
    SCOPED_TRACE(dizez::logs::FormatName(format));
    Log(format, ErrorDescription{});
    const std::string one = LogBytes(format);
    Log(format, ErrorDescription{});
    const std::string two = LogBytes(format);

    std::vector<uint64_t> seen;
    std::vector<Problem> problems;
    LogParser parser([&](const Entry& e) { seen.push_back(e.offset); },
                     [&](const Problem& p) { problems.push_back(p); });
    parser.Feed(one);
    EXPECT_TRUE(seen.empty()) << "handed over before it was known whole";
    parser.SettleTail();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(parser.held(), 0u);

    const std::string second = two.substr(one.size());
    parser.Feed(second.substr(0, second.size() - 1));
    parser.SettleTail();
    EXPECT_EQ(seen.size(), 1u) << "an unfinished entry was handed over";
    parser.Feed(second.substr(second.size() - 1));
    parser.SettleTail();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], format == LogFormat::Text ? one.size() : one.size() + 2);

    parser.Feed(second.substr(0, 50));
    parser.SettleTail();
    EXPECT_TRUE(problems.empty());
    parser.Finish();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, Problem::Kind::Torn);
    EXPECT_TRUE(ReadBytes(LogBytes(format)).problems.empty());
  }
}

TEST_F(Stream, RestartReadsANewFileFromItsStart) {
  Log(LogFormat::Comma, ErrorDescription{});
  const std::string record = LogBytes(LogFormat::Comma);
  std::vector<uint64_t> seen;
  LogParser parser([&](const Entry& e) { seen.push_back(e.offset); }, nullptr);
  parser.Feed(record.substr(0, 40));
  parser.Restart(0);  // truncated: the first record of the new content has no CR LF
  parser.Feed(record);
  parser.Finish();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], 0u);
  EXPECT_EQ(parser.format(), LogFormat::Comma);
}

// Read in segments on several threads, a log gives what one pass gives,
// wherever the segments are cut: through long entries, torn and fenced
// ones, stray bytes, ambiguous records and a message that holds a record.
TEST_F(Stream, SegmentsGiveWhatOnePassGives) {
  for (LogFormat format : EveryFormat()) {
    SCOPED_TRACE(dizez::logs::FormatName(format));
    const bool comma = format == LogFormat::Comma;
    Log(LogFormat::Comma, ErrorDescription{});
    const std::string record = LogBytes(LogFormat::Comma);
    std::filesystem::remove(LogPath(LogFormat::Comma));
    std::vector<ErrorDescription> descriptions(5);
    descriptions[1].logText = std::string(70000, 'x');
    descriptions[2].userId = "a\",\"b";
    descriptions[3].message = "The last entry was:\r\n" + record;
    descriptions[4].message = "line one\r\n\"Tue Mar 08 14:05:09 1994\",\"looks like a record\"";
    for (const ErrorDescription& described : descriptions) Log(format, described);
    const std::string whole = LogBytes(format);
    const ReadBack parts = ReadBytes(whole);
    ASSERT_GE(parts.entries.size(), 3u);
    auto entry = [&](size_t k) {
      return whole.substr(parts.entries[k].offset, parts.entries[k].size);
    };
    const std::string sep = comma ? "\r\n" : "";
    const std::string fence = comma ? "\"" : "\r\n";
    std::string bytes = "backup done at 02:00\r\n" + whole;
    bytes += sep + entry(0).substr(0, 10) + fence;
    bytes += sep + whole;
    bytes += sep + entry(2).substr(0, entry(2).size() / 2) + fence;
    bytes += sep + whole;
    const ReadBack onePass = ReadBytes(bytes);
    EXPECT_GE(onePass.problems.size(), 3u) << Describe(onePass);
    for (size_t segment : {7, 333, 1000, 4096, 70001, 1 << 20}) {
      for (unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(std::to_string(segment) + " bytes a segment, " + std::to_string(threads) +
                     " threads");
        struct Kept : dizez::logs::SegmentHandler {
          ReadBack back;
          void OnEntry(const Entry& e) override { back.entries.push_back(e); }
          void OnProblem(const Problem& p) override { back.problems.push_back(p); }
        };
        ReadBack segmented;
        size_t segments = 0;
        dizez::logs::ReadLogBytesInSegments(
            bytes, [] { return std::make_unique<Kept>(); },
            [&](dizez::logs::SegmentHandler& h) {
              ++segments;
              const ReadBack& back = static_cast<Kept&>(h).back;
              segmented.entries.insert(segmented.entries.end(), back.entries.begin(),
                                       back.entries.end());
              segmented.problems.insert(segmented.problems.end(), back.problems.begin(),
                                        back.problems.end());
            },
            {threads, segment});
        EXPECT_EQ(Describe(segmented), Describe(onePass));
        ASSERT_EQ(segmented.problems.size(), onePass.problems.size());
        for (size_t k = 0; k < onePass.problems.size(); ++k) {
          EXPECT_EQ(segmented.problems[k].reason, onePass.problems[k].reason);
        }
        if (segment < 4096) {
          EXPECT_GT(segments, 3u) << "cut into segments";
        }
      }
    }
  }
}

TEST(Timestamp, ReadsOnlyRealDatesInTheWritersForm) {
  const auto t = ParseTimestamp("Tue Mar 08 14:05:09 1994");
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Iso(), "1994-03-08T14:05:09");
  EXPECT_EQ(t->Seconds(), 763135509);
  EXPECT_TRUE(ParseTimestamp("Thu Feb 29 00:00:00 2024"));
  for (const char* bad :
       {"Tue Mar  8 14:05:09 1994", "Tue Feb 29 14:05:09 2023", "Xyz Mar 08 14:05:09 1994",
        "Tue Mar 08 24:05:09 1994", "Tue Mar 08 14:05:09 94", "Tue Mar 08 14-05-09 1994"}) {
    EXPECT_FALSE(ParseTimestamp(bad)) << bad;
  }
  EXPECT_EQ(ParseIsoTime("1994-03-08")->Iso(), "1994-03-08T00:00:00");
  EXPECT_EQ(ParseIsoTime("1994-03-08 14:05")->Iso(), "1994-03-08T14:05:00");
  EXPECT_EQ(ParseIsoTime("1994-03-08T14:05:09")->Seconds(), 763135509);
  EXPECT_EQ(ParseIsoTime("1994-03-08")->weekday, 2);
  for (const char* bad : {"1994-3-8", "1994-02-30", "1994-03-08T14", "yesterday"}) {
    EXPECT_FALSE(ParseIsoTime(bad)) << bad;
  }
}

// The words are what the tool writes in its state files, tables and
// messages, and takes back from them.
TEST(FormatWords, NameEachFormatAndNothingElse) {
  const std::pair<LogFormat, std::string_view> words[] = {{LogFormat::Text, "text"},
                                                          {LogFormat::Comma, "comma"}};
  for (const auto& [format, word] : words) {
    EXPECT_EQ(dizez::logs::FormatName(format), word);
    EXPECT_EQ(dizez::logs::FormatNamed(word), format) << word;
  }
  for (std::string_view other : {"", "Text", "csv", "text ", "commas"}) {
    EXPECT_EQ(dizez::logs::FormatNamed(other), std::nullopt) << other;
  }
}

}  // namespace
}  // namespace reader_test
