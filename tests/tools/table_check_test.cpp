// Table check: the header, the count, a trailing piece, and every record a
// look-up can never find, each named; a sound table has no findings.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "table/record.h"
#include "table_tools.h"
#include "tool_support.h"

namespace {

using dizez::tool::CheckTable;
using dizez::tool::TableReport;

// The check tests that hand bytes straight to CheckTable need no file of this name. It is only the
// label that opens the summary and each finding.
constexpr char kTable[] = "t.tbl";

// Starts from a record of zero bytes, so a short text is zero-padded without further work. The
// text must fit the field: replace() would make a longer one grow the string and shift every
// record appended after it.
std::string Record(int16_t number, int16_t level = 1, const std::string& text = "x") {
  std::string bytes(kRecordSize, '\0');
  auto* data = reinterpret_cast<uint8_t*>(bytes.data());
  EncodeInt16(data + kNumberOffset, number);
  EncodeInt16(data + kLevelOffset, level);
  bytes.replace(kMessageTextOffset, text.size(), text);
  return bytes;
}

std::string Header() {
  return Record(0, 0, kHeaderText);
}

// Appends the records in the order given, without sorting or dropping repeats, so that a test can
// lay out exactly the bad order it wants to see reported.
std::string Table(const std::vector<int16_t>& numbers) {
  std::string bytes = Header();
  for (int16_t number : numbers) bytes += Record(number);
  return bytes;
}

TEST(TableCheck, ASoundTableHasNoFindings) {
  // 32767 is the largest value an int16_t holds, so this also covers the top of the number range.
  const TableReport report = CheckTable(Table({1, 5, 32767}), kTable);
  EXPECT_EQ(report.summary, "t.tbl: valid header, 3 messages");
  EXPECT_TRUE(report.findings.empty());
  // A header with nothing after it is a sound table. The count leaves the header out, hence 0
  // messages rather than 1.
  EXPECT_EQ(CheckTable(Header(), kTable).summary, "t.tbl: valid header, 0 messages");
  EXPECT_TRUE(CheckTable(Header(), kTable).findings.empty());
}

TEST(TableCheck, NamesEveryRecordALookUpNeverFinds) {
  // 10, 30, 20 (behind 30), 25 (behind 30 too), 30 again, 0, -2 (0xFFFE),
  // 40 (fine), 40 again.
  const TableReport report = CheckTable(Table({10, 30, 20, 25, 30, 0, -2, 40, 40}), kTable);
  // The count takes in the records that are never found: nine numbers went in and nine are
  // reported.
  EXPECT_EQ(report.summary, "t.tbl: valid header, 9 messages");
  // Findings come in record order, counting from 1 after the header. Records 3 and 4 are both set
  // against record 2, so an unreachable record does not become the one later records are measured
  // by. Record 8 (number 40) is above everything before it and gets no finding, while its repeat
  // does.
  EXPECT_EQ(report.findings, (std::vector<std::string>{
                                 "t.tbl: record 3 (number 20) is out of order after record 2 "
                                 "(number 30): no look-up ever finds it",
                                 "t.tbl: record 4 (number 25) is out of order after record 2 "
                                 "(number 30): no look-up ever finds it",
                                 "t.tbl: record 5 (number 30) repeats the number of record 2: "
                                 "no look-up ever finds it",
                                 "t.tbl: record 6 (number 0) is numbered at or below 0: no "
                                 "look-up ever finds it",
                                 "t.tbl: record 7 (number -2) is numbered at or below 0: no "
                                 "look-up ever finds it",
                                 "t.tbl: record 9 (number 40) repeats the number of record 8: "
                                 "no look-up ever finds it",
                             }));
}

TEST(TableCheck, ARecordStopsAtTheFirstGreaterOneNotTheGreatest) {
  // A look-up for 15 stops at 20 (record 2), before reaching 50.
  const TableReport report = CheckTable(Table({10, 20, 50, 15}), kTable);
  // ASSERT rather than EXPECT, because the next check indexes findings[0] and must not run on an
  // empty vector.
  ASSERT_EQ(report.findings.size(), 1u);
  EXPECT_EQ(report.findings[0],
            "t.tbl: record 4 (number 15) is out of order after record 2 (number 20): no "
            "look-up ever finds it");
}

TEST(TableCheck, TrailingPieceAndHeaderProblems) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string summary;
    std::vector<std::string> findings;
  };
  // Differs from the real header text only in its capital E, which shows that the header
  // comparison minds case.
  const std::string badText = Record(0, 0, "JX DIZ Entry.");
  // The two cut headers differ in what is left: 100 bytes still cover the number, level and text,
  // so the header is valid although no whole record exists. 16 bytes end one short of the 4 bytes
  // of number and level plus the 13 of text, so both the header and the trailing piece are
  // reported. The empty file has no trailing piece and gives one finding.
  const Case cases[] = {
      {"trailing piece",
       Table({1}) + "12345",
       "t.tbl: valid header, 1 message",
       {"t.tbl: a trailing piece of 5 bytes after record 1 is never read"}},
      {"short header",
       Header().substr(0, 100),
       "t.tbl: valid header, 0 messages",
       {"t.tbl: a trailing piece of 100 bytes holds no whole record"}},
      {"empty",
       "",
       "t.tbl: invalid header, 0 messages",
       {"t.tbl: invalid header: the file is empty; every look-up answers with the "
        "invalid-table text"}},
      {"too short",
       Header().substr(0, 16),
       "t.tbl: invalid header, 0 messages",
       {"t.tbl: invalid header: the file is 16 bytes, too short for a header; every look-up "
        "answers with the invalid-table text",
        "t.tbl: a trailing piece of 16 bytes holds no whole record"}},
      {"number",
       Record(3, 0, kHeaderText) + Record(1),
       "t.tbl: invalid header, 1 message",
       {"t.tbl: invalid header: the header's number is 3, not 0; every look-up answers with "
        "the invalid-table text"}},
      {"level",
       Record(0, 9, kHeaderText),
       "t.tbl: invalid header, 0 messages",
       {"t.tbl: invalid header: the header's level is 9, not 0; every look-up answers with "
        "the invalid-table text"}},
      {"text case",
       badText,
       "t.tbl: invalid header, 0 messages",
       {"t.tbl: invalid header: the header's text does not begin with \"JX DIZ entry.\"; "
        "every look-up answers with the invalid-table text"}},
  };
  // The loop goes on after a mismatch, and the streamed name tells which case failed.
  for (const Case& c : cases) {
    const TableReport report = CheckTable(c.bytes, kTable);
    EXPECT_EQ(report.summary, c.summary) << c.what;
    EXPECT_EQ(report.findings, c.findings) << c.what;
  }
}

TEST(TableCheck, TheCommandExitsOneWhenThereAreFindings) {
  dizez_tool_test::TempDir dir;
  // The files are written by full path but named to the tool relative to its working directory, so
  // the expected output holds no temporary path.
  dizez_tool_test::WriteFile(dir.Path("good.tbl"), Table({1, 2}));
  dizez_tool_test::WriteFile(dir.Path("bad.tbl"), Table({2, 1}));
  const auto good = dizez_tool_test::RunTool({"table", "check", "good.tbl"}, dir.Root());
  EXPECT_EQ(good.exitCode, 0);
  EXPECT_EQ(good.out, "good.tbl: valid header, 2 messages\n");
  const auto bad = dizez_tool_test::RunTool({"table", "check", "bad.tbl"}, dir.Root());
  // Findings go to standard output together with the summary, and only the exit code sets this run
  // apart from the sound one.
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.out,
            "bad.tbl: valid header, 2 messages\n"
            "bad.tbl: record 2 (number 1) is out of order after record 1 (number 2): no "
            "look-up ever finds it\n");
  const auto missing = dizez_tool_test::RunTool({"table", "check", "none.tbl"}, dir.Root());
  // An unreadable file also exits with 1, so the code alone does not tell it from a table with
  // findings. The message on standard error and the empty standard output do.
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.err, "dizez: cannot read none.tbl: No such file or directory\n");
  EXPECT_EQ(missing.out, "");
}

// The tools read no table past the limit of 65,536 records: check and dump
// refuse a longer file with one line, having read no more than the limit,
// and check a file of exactly the limit. The files are sparse.
TEST(TableCheck, TablesPastTheSizeLimitAreRefusedByCheckAndDump) {
  // 65536 * 204 is 13369344, the figure in the message below. The limit counts the header as a
  // record, which leaves room for 65535 messages.
  constexpr off_t kLimit = 65536 * 204;
  const std::string refused =
      ": the file is larger than 13369344 bytes (65536 records), the most a table may hold; "
      "every look-up answers with the invalid-table text\n";
  dizez_tool_test::TempDir dir;
  // One file is a single byte past the limit. The other is 2^31 bytes, one more than a signed
  // 32-bit size can hold; the shift is done in off_t so that it does not overflow an int.
  const struct {
    const char* name;
    off_t size;
  } oversized[] = {{"byte.tbl", kLimit + 1}, {"huge.tbl", off_t{1} << 31}};
  for (const auto& file : oversized) {
    SCOPED_TRACE(file.name);
    dizez_tool_test::WriteFile(dir.Path(file.name), Table({1}));
    // truncate() lengthens the file with zero bytes and keeps the header and record already
    // written, so the size is what gets it refused and not a bad header.
    ASSERT_EQ(::truncate(dir.Path(file.name).c_str(), file.size), 0);
    for (const char* command : {"check", "dump"}) {
      const auto run = dizez_tool_test::RunTool({"table", command, file.name}, dir.Root());
      EXPECT_EQ(run.exitCode, 1) << command;
      EXPECT_EQ(run.err, std::string("dizez: ") + file.name + refused) << command;
      EXPECT_EQ(run.out, "") << command;
    }
  }
  dizez_tool_test::WriteFile(dir.Path("limit.tbl"), Table({1}));
  ASSERT_EQ(::truncate(dir.Path("limit.tbl").c_str(), kLimit), 0);
  const auto limit = dizez_tool_test::RunTool({"table", "check", "limit.tbl"}, dir.Root());
  EXPECT_EQ(limit.exitCode, 1);
  EXPECT_EQ(limit.out.substr(0, limit.out.find('\n')), "limit.tbl: valid header, 65535 messages");
  // Record 1 is numbered 1 and is fine; the other 65534 records are all zero bytes and each gets a
  // line. With the summary that makes 65535 lines.
  EXPECT_EQ(std::count(limit.out.begin(), limit.out.end(), '\n'), 65535)
      << "the summary and one line for each record numbered 0";
}

}  // namespace
