// The reader as a stream: the same entries and problems whatever pieces the
// bytes come in; an entry at the end is handed over only once it is known
// to be whole; a restart reads a new file from its start; timestamps and
// times as the filters take them.
#include <string>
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
    ErrorSpec spec;
    spec.message = "line one\r\n\"Tue Mar 08 14:05:09 1994\",\"looks like a record\"";
    Log(format, spec);
    Log(format, ErrorSpec{});
    const std::string whole = LogBytes(format);
    Log(format, ErrorSpec{});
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
  for (LogFormat format : {LogFormat::Text, LogFormat::Comma}) {
    SCOPED_TRACE(format == LogFormat::Text ? "text" : "comma");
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
  for (LogFormat format : {LogFormat::Text, LogFormat::Comma}) {
    SCOPED_TRACE(format == LogFormat::Text ? "text" : "comma");
    Log(format, ErrorSpec{});
    const std::string one = LogBytes(format);
    Log(format, ErrorSpec{});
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
  Log(LogFormat::Comma, ErrorSpec{});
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

}  // namespace
}  // namespace reader_test
