// `dizez log collect DIR`, the program rsyslog's omprog runs on the
// collector: the shipped message read back field by field; each entry
// written once into HOST.csv and HOST.jsonl and confirmed, a copy (the same
// host, log and offset, or an earlier offset of that log) confirmed and
// dropped; and the marks found again after a kill at each point between
// the writes (the record in HOST.csv without its line, a torn line, the
// marks saved long before or not at all, the JSON file rotated away); and
// a collector's JSON file read back by show, the report and the import,
// each entry counted once.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "log_tools.h"
#include "rfc5424.h"
#include "tool_support.h"

namespace {

using namespace dizez_tool_test;
using dizez::logs::Entry;
using dizez::tool::FormatRfc5424;
using dizez::tool::ShipContext;

// The entry of the test's log at offset, its texts holding what the
// message's structured data and the comma record must carry.
Entry At(uint64_t offset) {
  Entry e;
  e.format = dizez::logs::LogFormat::Comma;
  e.offset = offset;
  e.timestamp = "Tue Mar 08 14:05:09 1994";
  e.time = *dizez::logs::ParseTimestamp(e.timestamp);
  e.userId = "JSMITH";
  e.exeName = "C:\\ORDERS\\ORDERS.EXE";
  e.module = "frm]Order";
  e.procedure = "cmdSave";
  e.number = 1042;
  e.level = 30;
  e.line = static_cast<int32_t>(offset);
  e.message = "Order \"locked\"\nagain";
  e.response = "RETRY";
  e.logText = "at " + std::to_string(offset);
  e.userFields.push_back({1, std::nullopt, "Acme"});
  return e;
}

// rsyslog's line for the message of the entry at offset of host's log.
std::string Line(const std::string& host, const std::string& log, uint64_t offset) {
  const std::string raw = FormatRfc5424(At(offset), ShipContext{host, "/var/log/app.csv", log});
  std::string line = "{\"hostname\":\"" + host + "\",\"raw\":";
  dizez::tool::AppendJsonString(line, raw);
  return line + "}\n";
}

struct Collected {
  ToolRun run;
  std::vector<std::string> lines;  // of HOST.jsonl
  std::string csv;
};

// Runs the collector on dir/out with these lines; what desk1's files hold.
Collected Collect(const TempDir& dir, const std::string& input) {
  Collected c;
  c.run = RunTool({"log", "collect", dir.Path("out")}, dir.Root(), {}, input);
  const std::string jsonl = FileExists(dir.Path("out/desk1.jsonl"))
                                ? ReadFile(dir.Path("out/desk1.jsonl")) : "";
  for (size_t at = 0, end; (end = jsonl.find('\n', at)) != std::string::npos; at = end + 1) {
    c.lines.push_back(jsonl.substr(at, end - at));
  }
  if (FileExists(dir.Path("out/desk1.csv"))) c.csv = ReadFile(dir.Path("out/desk1.csv"));
  return c;
}

// The offsets of the JSON lines, as "log:offset".
std::vector<std::string> Keys(const Collected& c) {
  std::vector<std::string> keys;
  for (const std::string& line : c.lines) {
    const size_t log = line.find("\"log\":\"") + 7;
    const size_t offset = line.find("\"offset\":\"") + 10;
    keys.push_back(line.substr(log, line.find('"', log) - log) + ":" +
                   line.substr(offset, line.find('"', offset) - offset));
  }
  return keys;
}

std::string Answers(size_t messages) {
  std::string ok;
  for (size_t k = 0; k <= messages; ++k) ok += "OK\n";  // the first: ready
  return ok;
}

TEST(LogCollect, ReadsTheShippedMessageBackFieldByField) {
  const std::string raw = FormatRfc5424(At(7), ShipContext{"desk1", "/var/log/app.csv", "L1"});
  const std::optional<dizez::tool::ShippedMessage> m = dizez::tool::ParseRfc5424(raw);
  ASSERT_TRUE(m) << raw;
  EXPECT_EQ(m->host, "desk1");
  EXPECT_EQ(m->message, "Order \"locked\"\nagain");
  auto param = [&m](const char* name) {
    const std::string* value = dizez::tool::FindField(m->params, name);
    return value ? *value : "(none)";
  };
  EXPECT_EQ(param("module"), "frm]Order");
  EXPECT_EQ(param("exe"), "C:\\ORDERS\\ORDERS.EXE");
  EXPECT_EQ(param("log"), "L1");
  EXPECT_EQ(param("offset"), "7");
  EXPECT_EQ(param("field1"), "Acme");
  for (const char* other : {"<13>Jan  1 00:00:00 h tag: text", "<13>1 - h a - - - no element",
                            "<13>1 - h a - - [other@1 a=\"b\"] text", "<13>1 - h a - - [dizez@32473"}) {
    EXPECT_FALSE(dizez::tool::ParseRfc5424(other)) << other;
  }
}

TEST(LogCollect, WritesEachEntryOnceAndConfirmsTheCopies) {
  TempDir dir;
  const Collected c = Collect(dir, Line("desk1", "A", 0) + Line("desk1", "A", 90) +
                                       Line("desk1", "A", 0) + Line("desk1", "B", 0) +
                                       Line("desk1", "A", 90) + Line("desk1", "A", 180) +
                                       Line("desk2", "A", 0));
  ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
  EXPECT_EQ(c.run.out, Answers(7));
  EXPECT_EQ(Keys(c), (std::vector<std::string>{"A:0", "A:90", "B:0", "A:180"}));
  EXPECT_NE(ReadFile(dir.Path("out/desk2.jsonl")).find("\"host\":\"desk2\""), std::string::npos);
  // The comma log read back: the entries' fields, four records.
  const ToolRun shown = RunTool({"log", "show", "--format", "csv", dir.Path("out/desk1.csv")},
                                dir.Root());
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.err, "");
  size_t records = 0;
  for (size_t at = 0; (at = shown.out.find("frm]Order", at)) != std::string::npos; ++at) ++records;
  EXPECT_EQ(records, 4u) << shown.out;
  EXPECT_NE(shown.out.find("at 180"), std::string::npos) << shown.out;
  EXPECT_EQ(c.lines[3].find("{\"file\":\"/var/log/app.csv\",\"log\":\"A\",\"offset\":\"180\""), 0u)
      << c.lines[3];
  EXPECT_NE(c.lines[3].find(",\"host\":\"desk1\",\"message\":\"Order \\\"locked\\\"\\nagain\","
                            "\"csv_end\":\"" + std::to_string(c.csv.size()) + "\"}"),
            std::string::npos)
      << c.lines[3];
}

// What a kill leaves between the writes, made by hand after a first run
// of the entries at 0 and 90; then the entry at 90 comes again, and the one
// at 180 for the first time.
TEST(LogCollect, FindsItsMarksAgainAfterAKillAtAnyPoint) {
  struct Case {
    const char* name;
    std::function<void(const TempDir&)> leave;
  };
  const std::string out = "out/desk1";
  const std::vector<Case> cases = {
      {"killed at rest", [](const TempDir&) {}},
      {"no marks saved", [&](const TempDir& d) { std::remove(d.Path(out + ".marks").c_str()); }},
      {"marks saved before the last entry",
       [&](const TempDir& d) { std::rename(d.Path("first.marks").c_str(), d.Path(out + ".marks").c_str()); }},
      {"the record written, not its line",
       [&](const TempDir& d) {
         const std::string csv = ReadFile(d.Path(out + ".csv"));
         WriteFile(d.Path(out + ".csv"), csv + csv.substr(csv.rfind("\r\n")));
       }},
      {"a torn line",
       [&](const TempDir& d) {
         const std::string jsonl = ReadFile(d.Path(out + ".jsonl"));
         WriteFile(d.Path(out + ".jsonl"), jsonl + jsonl.substr(0, 40));
       }},
      {"the JSON file rotated away",
       [&](const TempDir& d) {
         std::rename(d.Path(out + ".jsonl").c_str(), d.Path(out + ".jsonl.1").c_str());
       }},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    TempDir dir;
    ASSERT_EQ(Collect(dir, Line("desk1", "A", 0)).run.exitCode, 0);
    std::rename(dir.Path(out + ".marks").c_str(), dir.Path("first.marks").c_str());
    const Collected first = Collect(dir, Line("desk1", "A", 90));
    ASSERT_EQ(first.run.exitCode, 0) << first.run.err;
    test.leave(dir);
    const Collected after =
        Collect(dir, Line("desk1", "A", 0) + Line("desk1", "A", 90) + Line("desk1", "A", 180));
    ASSERT_EQ(after.run.exitCode, 0) << after.run.err;
    EXPECT_EQ(after.run.out, Answers(3));
    const bool rotated = FileExists(dir.Path(out + ".jsonl.1"));
    const std::vector<std::string> kept =
        rotated ? std::vector<std::string>{"A:180"} : std::vector<std::string>{"A:0", "A:90", "A:180"};
    EXPECT_EQ(Keys(after), kept);
    // Three records in the comma log, the last the entry at 180.
    size_t records = 0;
    for (size_t at = 0; (at = after.csv.find("\r\n\"Tue", at)) != std::string::npos; ++at) ++records;
    EXPECT_EQ(records, 3u);
    EXPECT_NE(after.csv.find("\"at 180\""), std::string::npos);
    EXPECT_EQ(after.csv.find("\"at 90\""), after.csv.rfind("\"at 90\""));
  }
}

// A message without the dizez fields is kept as sent; a host's name leads
// to no other directory; a message that cannot be written is not
// confirmed, and taken once it can be.
TEST(LogCollect, KeepsOtherMessagesAndAnswersFailuresWithTheirReason) {
  TempDir dir;
  const Collected c = Collect(dir, "{\"hostname\":\"../up\",\"raw\":\"<13>Jan  1 00:00:00 up tag: a\\nb\"}\n" +
                                       Line("../desk9", "A", 0));
  ASSERT_EQ(c.run.exitCode, 0) << c.run.err;
  EXPECT_EQ(c.run.out, Answers(2));
  EXPECT_EQ(ReadFile(dir.Path("out/_._up.other")), "<13>Jan  1 00:00:00 up tag: a\\nb\n");
  EXPECT_NE(ReadFile(dir.Path("out/_._desk9.jsonl")).find("\"host\":\"../desk9\""),
            std::string::npos);
  EXPECT_FALSE(FileExists(dir.Path("up.other")));

  ASSERT_EQ(::mkdir(dir.Path("out/desk1.csv").c_str(), 0700), 0);
  const Collected refused = Collect(dir, Line("desk1", "A", 0));
  EXPECT_EQ(refused.run.out.substr(0, 3), "OK\n");
  EXPECT_EQ(refused.run.out.find("cannot write: "), 3u) << refused.run.out;
  EXPECT_NE(refused.run.err.find("desk1.csv"), std::string::npos) << refused.run.err;
  ASSERT_EQ(::rmdir(dir.Path("out/desk1.csv").c_str()), 0);
  EXPECT_EQ(Keys(Collect(dir, Line("desk1", "A", 0))), std::vector<std::string>{"A:0"});
}

// A collector's JSON file that holds copies (an older collector's, written
// by rsyslog's own template, spaces after the colons): show, the report
// and the import count each entry once by its key, and a second import of
// the grown file adds only the entries it had not.
TEST(LogCollect, ShowReportAndImportCountACollectedEntryOnce) {
  auto line = [](const std::string& log, int offset, int number) {
    return "{ \"file\": \"\\/var\\/log\\/app.csv\", \"log\": \"" + log + "\", \"offset\": \"" +
           std::to_string(offset) + "\", \"format\": \"comma\", \"time\": \"1994-03-08T14:05:09\", "
           "\"timestamp\": \"Tue Mar 08 14:05:09 1994\", \"user\": \"JSMITH\", \"exe\": "
           "\"ORDERS.EXE\", \"module\": \"frmOrder\", \"procedure\": \"cmdSave\", \"number\": \"" +
           std::to_string(number) + "\", \"level\": \"30\", \"line\": \"7\", \"logonly\": \"0\", "
           "\"response\": \"RETRY\", \"logtext\": \"\", \"field1\": \"Acme\", \"host\": \"desk1\", "
           "\"message\": \"Order locked.\" }\n";
  };
  TempDir dir;
  // Three entries; the second came twice, and B's first has A's offset.
  WriteFile(dir.Path("desk1.jsonl"),
            line("A", 0, 1) + line("A", 90, 2) + line("A", 90, 2) + line("B", 0, 3));
  const ToolRun shown = RunTool({"log", "show", "--format", "csv", "desk1.jsonl"}, dir.Root());
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(std::count(shown.out.begin(), shown.out.end(), '\n'), 4) << shown.out;  // and a head
  EXPECT_NE(shown.err.find("1 copies of collected entries counted once"), std::string::npos)
      << shown.err;
  const ToolRun report = RunTool({"log", "report", "desk1.jsonl", "-o", "r.html"}, dir.Root());
  ASSERT_EQ(report.exitCode, 0) << report.err;
  EXPECT_NE(ReadFile(dir.Path("r.html")).find("3 entries from"), std::string::npos);

  const ToolRun first = RunTool({"log", "show", "--sqlite", "x.db", "desk1.jsonl"}, dir.Root());
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // It grows: a copy of an entry from before, and a new one.
  WriteFile(dir.Path("desk1.jsonl"), ReadFile(dir.Path("desk1.jsonl")) + line("A", 0, 1) +
                                         line("A", 180, 4));
  const ToolRun second = RunTool({"log", "show", "--sqlite", "x.db", "desk1.jsonl"}, dir.Root());
  ASSERT_EQ(second.exitCode, 0) << second.err;
  const ToolRun counted = RunTool({"log", "show", "--format", "csv", "--number", "1,2,3,4",
                                   "desk1.jsonl"}, dir.Root());
  EXPECT_EQ(std::count(counted.out.begin(), counted.out.end(), '\n'), 5) << counted.out;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(dir.Path("x.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* q = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db,
                               "SELECT count(*), count(DISTINCT origin_log || origin_offset), "
                               "min(host), max(number) FROM entries",
                               -1, &q, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(q, 0), 4);
  EXPECT_EQ(sqlite3_column_int(q, 1), 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(q, 2)), "desk1");
  EXPECT_EQ(sqlite3_column_int(q, 3), 4);
  sqlite3_finalize(q);
  sqlite3_close(db);
}

}  // namespace
