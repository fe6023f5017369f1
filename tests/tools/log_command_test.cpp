// `dizez log show` and `follow` end to end on logs built in the
// test: each filter, the table (paged on a terminal), the CSV, JSON Lines
// and SQLite outputs read back, a transaction per file, the problems on
// standard error, and entries followed only once whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

struct Rec {
  const char* timestamp;
  const char* user;
  const char* module;
  const char* procedure;
  int number;
  int level;
  std::string message;
};

// A comma-delimited record as the control writes it.
std::string Record(const Rec& r) {
  return "\"" + std::string(r.timestamp) + "\",\"" + r.user + "\",\"C:\\APP.EXE\",\"" + r.module +
         "\",\"" + r.procedure + "\"," + std::to_string(r.number) + "," + std::to_string(r.level) +
         ",10,\"" + r.message + "\",\"OK    \",\"text\",\"" + "f1\",\"\",\"\",\"\",\"\"";
}

const std::vector<Rec> kRecords = {
    {"Tue Mar 08 14:05:09 1994", "JSMITH", "frmOrder", "cmdSave_Click", 1042, 30, "locked"},
    {"Wed Mar 09 09:00:00 1994", "ADOE", "frmOrder", "cmdLoad_Click", 7, 5, "no \"rows\", none"},
    {"Wed Mar 09 23:59:59 1994", "JSMITH", "modBatch", "RunNight", 1042, 45, "disk\r\nfull"},
    {"Thu Mar 10 00:00:00 1994", "BKING", "modBatch", "RunNight", 99, 70, "caf\xe9"},
};

std::string Log() {
  std::string log;
  for (const Rec& r : kRecords) log += (log.empty() ? "" : "\r\n") + Record(r);
  return log;
}

// The numbers of the JSON lines, in order.
std::vector<int> Numbers(const std::string& json) {
  std::vector<int> numbers;
  for (size_t at = json.find("\"number\":"); at != std::string::npos;
       at = json.find("\"number\":", at + 1)) {
    numbers.push_back(std::stoi(json.substr(at + 9)));
  }
  return numbers;
}

TEST(LogShow, EachFilterPassesWhatItNames) {
  TempDir dir;
  WriteFile(dir.Path("app.csv"), Log());
  struct Case {
    std::vector<std::string> filter;
    std::vector<int> numbers;
  };
  const std::vector<Case> cases = {
      {{}, {1042, 7, 1042, 99}},
      {{"--number", "1042"}, {1042, 1042}},
      {{"--number", "7,99"}, {7, 99}},
      {{"--number", "0099,+7"}, {7, 99}},  // decimal always: 0099 is no octal
      {{"--level-min", "30"}, {1042, 1042, 99}},
      {{"--level-max", "30"}, {1042, 7}},
      {{"--level-min", "6", "--level-max", "45"}, {1042, 1042}},
      {{"--since", "1994-03-09"}, {7, 1042, 99}},
      {{"--since", "1994-03-09T09:00:01"}, {1042, 99}},
      {{"--until", "1994-03-09"}, {1042, 7, 1042}},
      {{"--until", "1994-03-09 09:00"}, {1042, 7}},
      {{"--module", "frm*"}, {1042, 7}},
      {{"--procedure", "RunNight"}, {1042, 99}},
      {{"--user", "JSMITH"}, {1042, 1042}},
      {{"--user", "JSMITH", "--user", "BKING"}, {1042, 1042, 99}},
      {{"--grep", "^no .rows"}, {7}},
      {{"--grep", "full|locked"}, {1042, 1042}},
      {{"--grep", "text"}, {1042, 7, 1042, 99}},  // the application text
      {{"--grep", "(?i)DISK"}, {1042}},
      {{"--grep", "^no .*none$"}, {7}},  // ^ and $: the text's start and end
      {{"--grep", "disk.full"}, {}},
      {{"--grep", "disk..full"}, {1042}},  // . takes a line break's bytes too
      {{"--user", "NOBODY"}, {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"log", "show", "--format", "json", "app.csv"};
    args.insert(args.end(), c.filter.begin(), c.filter.end());
    const ToolRun run = RunTool(args, dir.Root());
    SCOPED_TRACE(testing::PrintToString(c.filter));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Numbers(run.out), c.numbers);
  }
}

// A repeatable filter takes one word each time it is given: the files that
// follow it are files. Before, --module and --user took every word up to the
// last file as patterns, and --number took them as numbers.
TEST(LogShow, FiltersBeforeTheFilesLeaveTheFilesAlone) {
  TempDir dir;
  WriteFile(dir.Path("a.csv"), Log());
  WriteFile(dir.Path("b.csv"), Record(kRecords[3]));
  struct Case {
    std::vector<std::string> filter;
    std::vector<int> numbers;
  };
  const std::vector<Case> cases = {
      {{"--number", "1042"}, {1042, 1042}},
      {{"--number=7,99"}, {7, 99, 99}},
      {{"--module", "mod*"}, {1042, 99, 99}},
      {{"--procedure", "RunNight", "--user", "BKING"}, {99, 99}},
      {{"--user", "JSMITH", "--user", "BKING"}, {1042, 1042, 99, 99}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"log", "show", "--format", "json"};
    args.insert(args.end(), c.filter.begin(), c.filter.end());
    args.insert(args.end(), {"a.csv", "b.csv"});
    const ToolRun run = RunTool(args, dir.Root());
    SCOPED_TRACE(testing::PrintToString(c.filter));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Numbers(run.out), c.numbers);
  }
  const ToolRun report =
      RunTool({"log", "report", "--module", "mod*", "a.csv", "b.csv", "-o", "r.html"}, dir.Root());
  ASSERT_EQ(report.exitCode, 0) << report.err;
  EXPECT_NE(ReadFile(dir.Path("r.html")).find("3 entries from"), std::string::npos);
}

// RFC 4180 rows: fields split at commas outside quotes, "" for a quote.
std::vector<std::vector<std::string>> ParseCsv(const std::string& text) {
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        rows.back().back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        rows.back().back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      rows.emplace_back(1);
      ++i;
    } else {
      rows.back().back() += c;
    }
  }
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

TEST(LogShow, CsvAndJsonCarryEveryValue) {
  TempDir dir;
  WriteFile(dir.Path("app.csv"), Log());
  const ToolRun csv = RunTool({"log", "show", "--format", "csv", "app.csv"}, dir.Root());
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  const auto rows = ParseCsv(csv.out);
  ASSERT_EQ(rows.size(), kRecords.size() + 1);
  const std::vector<std::string>& header = rows[0];
  auto column = [&](const std::string& name) {
    return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
  };
  for (const auto& row : rows) ASSERT_EQ(row.size(), header.size());
  for (size_t k = 0; k < kRecords.size(); ++k) {
    const auto& row = rows[k + 1];
    EXPECT_EQ(row[column("number")], std::to_string(kRecords[k].number));
    EXPECT_EQ(row[column("message")], kRecords[k].message);  // bytes as written
    EXPECT_EQ(row[column("user_id")], kRecords[k].user);
  }
  EXPECT_EQ(rows[1][column("time")], "1994-03-08T14:05:09");
  EXPECT_EQ(rows[1][column("response")], "OK");
  EXPECT_EQ(rows[1][column("user_field_1")], "f1");
  EXPECT_EQ(rows[1][column("level_overridden")], "");  // the comma log does not say

  const ToolRun json = RunTool({"log", "show", "--format", "json", "app.csv"}, dir.Root());
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 4);
  EXPECT_NE(json.out.find("\"message\":\"no \\\"rows\\\", none\""), std::string::npos);
  EXPECT_NE(json.out.find("\"message\":\"disk\\r\\nfull\""), std::string::npos);
  // A byte that is not UTF-8 is read as Latin-1.
  EXPECT_NE(json.out.find("\"message\":\"caf\xc3\xa9\""), std::string::npos);
  EXPECT_NE(json.out.find("\"user_fields\":[{\"index\":1,\"title\":null,\"value\":\"f1\"}"),
            std::string::npos);
}

int64_t Query(const std::string& db, const std::string& sql, std::string* text = nullptr) {
  sqlite3* handle = nullptr;
  EXPECT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(handle);
  int64_t value = -1;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    value = sqlite3_column_int64(statement, 0);
    if (text) *text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  sqlite3_close(handle);
  return value;
}

TEST(LogShow, SqliteAppendsToTheEntriesTable) {
  TempDir dir;
  WriteFile(dir.Path("app.csv"), Log());
  const std::string db = dir.Path("logs.db");
  for (int run = 1; run <= 2; ++run) {
    const ToolRun show =
        RunTool({"log", "show", "--sqlite", "logs.db", "--level-max", "45", "app.csv"}, dir.Root());
    ASSERT_EQ(show.exitCode, 0) << show.err;
    EXPECT_EQ(show.out, "");
    EXPECT_EQ(Query(db, "SELECT count(*) FROM entries"), 3);  // imported once
  }
  std::string message;
  Query(db, "SELECT message FROM entries WHERE number = 7 LIMIT 1", &message);
  EXPECT_EQ(message, "no \"rows\", none");
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries WHERE time >= '1994-03-09' AND level > 10"), 1);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries WHERE level_overridden IS NULL"), 3);
  const ToolRun bad =
      RunTool({"log", "show", "--sqlite", "/nonexistent/x.db", "app.csv"}, dir.Root());
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("/nonexistent/x.db"), std::string::npos) << bad.err;
}

// Texts go in as UTF-8, bytes that are not read as Latin-1, each column
// its own even when several in one row need the conversion.
TEST(LogShow, SqliteStoresEveryTextAsUtf8) {
  TempDir dir;
  const Rec latin = {"Thu Mar 10 00:00:00 1994", "J\xd6RG", "frm\xc4nderung", "cmd_Click", 5, 1,
                     "caf\xe9 ferm\xe9"};
  WriteFile(dir.Path("app.csv"), Record(kRecords[0]) + "\r\n" + Record(latin));
  const ToolRun show = RunTool({"log", "show", "--sqlite", "logs.db", "app.csv"}, dir.Root());
  ASSERT_EQ(show.exitCode, 0) << show.err;
  const std::string db = dir.Path("logs.db");
  const std::vector<std::pair<std::string, std::string>> columns = {
      {"user_id", "J\xc3\x96RG"},
      {"module", "frm\xc3\x84nderung"},
      {"message", "caf\xc3\xa9 ferm\xc3\xa9"},
      {"procedure", "cmd_Click"},
      {"time", "1994-03-10T00:00:00"}};
  for (const auto& [column, value] : columns) {
    std::string text;
    Query(db, "SELECT " + column + " FROM entries WHERE number = 5", &text);
    EXPECT_EQ(text, value) << column;
  }
  std::string first;
  Query(db, "SELECT message FROM entries WHERE number = 1042", &first);
  EXPECT_EQ(first, "locked");
}

TEST(LogShow, ProblemsGoToStandardErrorAndReadingGoesOn) {
  TempDir dir;
  const std::string torn = Record(kRecords[0]).substr(0, 60);
  WriteFile(dir.Path("torn.csv"),
            Record(kRecords[0]) + "\r\n" + torn + "\r\n" + Record(kRecords[1]));
  const ToolRun run = RunTool({"log", "show", "--format", "json", "torn.csv"}, dir.Root());
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(Numbers(run.out), (std::vector<int>{1042, 7}));
  const size_t offset = Record(kRecords[0]).size() + 2;
  // The torn record and the one after it would read as one record whose
  // message holds a CR LF and the next record's first values: told, not
  // taken.
  EXPECT_EQ(run.err, "torn.csv: offset " + std::to_string(offset) +
                         ": torn: a record that is not whole, or one whose value holds a CR LF "
                         "and the record at offset " +
                         std::to_string(offset + 62) +
                         " (read as torn, and that entry as its own) (60 bytes)\n");

  const ToolRun missing = RunTool({"log", "show", "nothere.log", "torn.csv"}, dir.Root());
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("dizez: cannot read nothere.log: No such file or directory\n"),
            std::string::npos);
  EXPECT_NE(missing.out.find("locked"), std::string::npos) << "the next file is still shown";

  struct Usage {
    std::vector<std::string> args;
    std::string error;
  };
  const std::vector<Usage> usages = {
      {{"log", "show", "--since", "yesterday", "torn.csv"}, "--since: not a date or time"},
      {{"log", "show", "--format", "xml", "torn.csv"}, "--format: xml is not"},
      {{"log", "show", "--grep", "(", "torn.csv"}, "--grep: (: missing )\n"},
      // Before, these crashed the recursive matcher or ran for minutes.
      {{"log", "show", "--grep", std::string(30000, '('), "torn.csv"},
       "--grep: " + std::string(60, '(') + "... (30000 bytes): missing )\n"},
      {{"log", "show", "--grep", "(.*)(.*)\\2\\1x", "torn.csv"},
       "--grep: (.*)(.*)\\2\\1x: back-references are not supported: \\2\n"},
      {{"log", "show", "--grep", "(a|aa)*\\1b", "torn.csv"},
       "--grep: (a|aa)*\\1b: back-references are not supported: \\1\n"},
      {{"log", "show", "--grep", "a{2,1}", "torn.csv"},
       "--grep: a{2,1}: invalid repetition size: {2,1}\n"},
      {{"log", "show"}, "FILE is required"},
      {{"log", "report", "torn.csv"}, "--output PAGE is required"},
      {{"log", "show", "--levl-min", "3", "torn.csv"}, "did you mean --level-min?"},
  };
  for (const Usage& u : usages) {
    const ToolRun usage = RunTool(u.args, dir.Root());
    EXPECT_EQ(usage.exitCode, 2) << u.error;
    EXPECT_NE(usage.err.find(u.error), std::string::npos) << usage.err.substr(0, 200);
  }
}

// A log without an entry is no failure, but is said, in every format; a
// filter that passes nothing says nothing (the log has entries).
TEST(LogShow, ALogWithoutEntriesIsSaidOnStandardError) {
  TempDir dir;
  WriteFile(dir.Path("empty.log"), "");
  WriteFile(dir.Path("app.csv"), Log());
  for (const char* format : {"table", "csv", "json"}) {
    SCOPED_TRACE(format);
    const ToolRun run = RunTool({"log", "show", "--format", format, "empty.log"}, dir.Root());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "dizez: empty.log: no entries\n");
  }
  const ToolRun both =
      RunTool({"log", "show", "--format", "json", "empty.log", "app.csv"}, dir.Root());
  EXPECT_EQ(both.exitCode, 0);
  EXPECT_EQ(Numbers(both.out).size(), kRecords.size());
  EXPECT_EQ(both.err, "dizez: empty.log: no entries\n");
  const ToolRun none = RunTool({"log", "show", "--number", "5555", "app.csv"}, dir.Root());
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.err, "");
}

TEST(LogShow, TableIsAlignedWithoutATerminalAndKeepsWholeMessages) {
  TempDir dir;
  // Piped or in a file, a message is never cut to some terminal's width.
  Rec longer = kRecords[0];
  longer.message = std::string(150, 'x') + " end";
  WriteFile(dir.Path("app.csv"), Log() + "\r\n" + Record(longer));
  const ToolRun run = RunTool({"log", "show", "app.csv"}, dir.Root());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::vector<std::string> lines;
  for (size_t at = 0; at < run.out.size();) {
    const size_t end = run.out.find('\n', at);
    lines.push_back(run.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), kRecords.size() + 2);
  const size_t message = lines[0].find("MESSAGE");
  ASSERT_NE(message, std::string::npos);
  EXPECT_EQ(lines[1].substr(message), "locked");
  EXPECT_EQ(lines.back().substr(message), longer.message);
  EXPECT_EQ(lines[3].substr(message), "disk  full") << "line breaks shown as blanks";
  EXPECT_EQ(lines[2].substr(0, 19), "1994-03-09 09:00:00");
}

// A file is committed whole or not at all: while the second file is being
// read, the first one's entries are in the table and none of the second's;
// the show killed then leaves the table as the first file left it.
TEST(LogShow, SqliteCommitsOneTransactionPerFile) {
  TempDir dir;
  WriteFile(dir.Path("a.csv"), Log());
  ASSERT_EQ(::mkfifo(dir.Path("b.csv").c_str(), 0600), 0);
  const std::string db = dir.Path("logs.db");
  ToolProcess show({"log", "show", "--sqlite", "logs.db", "a.csv", "b.csv"}, dir.Root());
  // Opens once the show opens the FIFO, after the first file.
  const int fifo = ::open(dir.Path("b.csv").c_str(), O_WRONLY);
  ASSERT_GE(fifo, 0);
  // Two records settled (the third's start has come), the third unfinished.
  const std::string bytes =
      Record(kRecords[0]) + "\r\n" + Record(kRecords[1]) + "\r\n" + Record(kRecords[2]);
  const std::string part = bytes.substr(0, bytes.size() - 20);
  ASSERT_EQ(::write(fifo, part.data(), part.size()), static_cast<ssize_t>(part.size()));
  // The insert of the second file's first entry opens the rollback journal.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!FileExists(db + "-journal") && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(FileExists(db + "-journal")) << show.Err();
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries"), 4);
  EXPECT_EQ(Query(db, "SELECT count(DISTINCT file) FROM entries"), 1);
  EXPECT_NE(show.Stop(), 0);
  ::close(fifo);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries WHERE file = 'b.csv'"), 0);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries"), 4);

  // A whole second file goes in after that.
  ASSERT_EQ(::unlink(dir.Path("b.csv").c_str()), 0);
  WriteFile(dir.Path("b.csv"), bytes);
  const ToolRun again = RunTool({"log", "show", "--sqlite", "logs.db", "b.csv"}, dir.Root());
  ASSERT_EQ(again.exitCode, 0) << again.err;
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries WHERE file = 'b.csv'"), 3);
}

// A log of several megabytes is read on several threads when it is a file
// and the output is CSV or JSON Lines: what comes out, on standard output
// and standard error, is what one pass over the same bytes gives (read
// from a pipe, which is read in one pass).
TEST(LogShow, ManySegmentsGiveWhatOnePassGives) {
  TempDir dir;
  std::string log;
  for (int k = 0; k < 30000; ++k) {
    Rec r = kRecords[k % kRecords.size()];
    const std::string message = r.message + " #" + std::to_string(k);
    r.message = message;
    std::string record = Record(r);
    if (k % 7001 == 5) record = record.substr(0, 70);  // torn
    log += (log.empty() ? "" : "\r\n") + record;
  }
  WriteFile(dir.Path("big.csv"), log);
  auto replace = [](const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    size_t at = 0;
    for (size_t hit = text.find(from); hit != std::string::npos; hit = text.find(from, at)) {
      out.append(text, at, hit - at);
      out += to;
      at = hit + from.size();
    }
    return out.append(text, at);
  };
  for (const char* format : {"csv", "json"}) {
    SCOPED_TRACE(format);
    const ToolRun file = RunTool({"log", "show", "--format", format, "big.csv"}, dir.Root());
    const ToolRun pipe =
        RunTool({"log", "show", "--format", format, "/dev/stdin"}, dir.Root(), {}, log);
    ASSERT_EQ(file.exitCode, 0) << file.err;
    ASSERT_EQ(pipe.exitCode, 0) << pipe.err;
    EXPECT_EQ(std::count(file.err.begin(), file.err.end(), '\n'), 5);
    EXPECT_EQ(file.err, replace(pipe.err, "/dev/stdin", "big.csv"));
    EXPECT_GT(file.out.size(), 3u << 20);
    EXPECT_TRUE(file.out == replace(pipe.out, "/dev/stdin", "big.csv"))
        << "the outputs differ (" << file.out.size() << " and " << pipe.out.size() << " bytes)";
  }
}

// The output of the tool run on a terminal of the given width, with PAGER
// set to pager ("" for none).
struct TerminalRun {
  std::string screen;
  int exitCode = -1;
};
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& cwd,
                          const std::string& pager, unsigned short width) {
  std::vector<std::string> argv{DIZEZ_TOOL};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = width;
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, &size);
  if (child == 0) {
    if (::chdir(cwd.c_str()) != 0) ::_exit(127);
    if (pager.empty()) {
      ::unsetenv("PAGER");
    } else {
      ::setenv("PAGER", pager.c_str(), 1);
    }
    ::unsetenv("COLUMNS");
    ::execv(pointers[0], pointers.data());
    ::_exit(127);
  }
  TerminalRun run;
  if (child < 0) return run;
  char chunk[4096];
  while (true) {
    const ssize_t got = ::read(terminal, chunk, sizeof chunk);
    if (got <= 0) break;  // EIO once the child has closed the terminal
    run.screen.append(chunk, static_cast<size_t>(got));
  }
  ::close(terminal);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

TEST(LogShow, TableOnATerminalGoesThroughThePagerAndFitsItsWidth) {
  TempDir dir;
  std::string log = Log();
  for (int k = 0; k < 30; ++k) log += "\r\n" + Record(kRecords[k % kRecords.size()]);
  WriteFile(dir.Path("app.csv"), log);
  const std::string pager = "cat > paged.txt";
  struct Case {
    std::vector<std::string> args;
    bool paged;
  };
  const std::vector<Case> cases = {
      {{"log", "show", "app.csv"}, true},
      {{"log", "show", "--no-pager", "app.csv"}, false},
      {{"log", "show", "--format", "json", "app.csv"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::remove(dir.Path("paged.txt").c_str());
    const TerminalRun run = RunOnTerminal(c.args, dir.Root(), pager, 120);
    EXPECT_EQ(run.exitCode, 0) << run.screen;
    EXPECT_EQ(FileExists(dir.Path("paged.txt")), c.paged);
    const std::string shown = c.paged ? ReadFile(dir.Path("paged.txt")) : run.screen;
    EXPECT_EQ(run.screen.find("locked") == std::string::npos, c.paged) << run.screen;
    EXPECT_NE(shown.find("locked"), std::string::npos);
    if (c.args[2] == "--format") continue;  // JSON Lines
    // Every row of the table, paged or not, fits the terminal's width.
    size_t rows = 0;
    for (size_t at = 0; at < shown.size();) {
      size_t end = shown.find('\n', at);
      if (end == std::string::npos) end = shown.size();
      std::string row = shown.substr(at, end - at);
      if (!row.empty() && row.back() == '\r') row.pop_back();
      EXPECT_LE(row.size(), 120u) << row;
      rows += !row.empty();
      at = end + 1;
    }
    EXPECT_EQ(rows, 1 + kRecords.size() + 30);
  }
}

// Entries written by the real control through `dizez run`, the first alone
// and then the second, as bytes: the log after the first and what the
// second appended.
struct TwoEntries {
  std::string first;
  std::string second;
};
TwoEntries WriteTwo(const TempDir& dir, const std::string& log, int format) {
  WriteFile(dir.Path("write.lua"), R"(
local c = AddControl("DIzez")
c.LogEnabled = true
c.ErrorLogName = arg[1]
c.LogFormat = tonumber(arg[2])
c.ErrorModule = "modFollow"
c.ErrorMessageVB = "entry " .. arg[3] .. ", with \"quotes\", a comma"
c.ErrorLevelOVD = 70
c.ErrorNumber = tonumber(arg[3])
)");
  const std::string scratch = "two-" + log;
  TwoEntries two;
  for (const char* number : {"41", "42"}) {
    const ToolRun run =
        RunTool({"run", "write.lua", scratch, std::to_string(format), number}, dir.Root());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string bytes = ReadFile(dir.Path(scratch));
    if (two.first.empty()) {
      two.first = bytes;
    } else {
      two.second = bytes.substr(two.first.size());
    }
  }
  return two;
}

// follow prints an entry once it is whole: not while its bytes are coming,
// nor while the writer holds the log locked, and at once when the writer
// lets go (or, on a file system without locks, when the last byte came).
TEST(LogFollow, PrintsAnEntryOnlyOnceItIsWhole) {
  struct Case {
    const char* log;
    int format;
    const char* output;
    bool locked;
  };
  const std::vector<Case> cases = {
      {"app.csv", 1, "json", true},
      {"app.log", 0, "json", true},
      {"app.log", 0, "csv", false},
      {"app.csv", 1, "csv", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.log) + " " + c.output + (c.locked ? " locked" : " unlocked"));
    TempDir dir;
    const TwoEntries two = WriteTwo(dir, c.log, c.format);
    ASSERT_FALSE(two.second.empty());
    WriteFile(dir.Path(c.log), two.first);
    ToolProcess follow({"log", "follow", c.log, "--from-start", "--format", c.output}, dir.Root());
    const bool csv = std::string(c.output) == "csv";
    if (csv) {
      const auto header = follow.ReadLine(10000);
      ASSERT_TRUE(header.has_value()) << follow.Err();
      EXPECT_EQ(header->rfind("file,offset,", 0), 0u) << *header;
    }
    const auto first = follow.ReadLine(10000);
    ASSERT_TRUE(first.has_value()) << follow.Err();
    EXPECT_NE(first->find("entry 41"), std::string::npos) << *first;

    const int fd = ::open(dir.Path(c.log).c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    if (c.locked) {
      ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    }
    const size_t half = two.second.size() / 2;
    ASSERT_EQ(::write(fd, two.second.data(), half), static_cast<ssize_t>(half));
    EXPECT_FALSE(follow.ReadLine(300).has_value()) << "half an entry was printed";
    const size_t rest = two.second.size() - half;
    ASSERT_EQ(::write(fd, two.second.data() + half, rest), static_cast<ssize_t>(rest));
    if (c.locked) {
      EXPECT_FALSE(follow.ReadLine(300).has_value()) << "printed while the writer held the log";
      ::flock(fd, LOCK_UN);
    }
    const auto second = follow.ReadLine(10000);
    ::close(fd);
    ASSERT_TRUE(second.has_value()) << follow.Err();
    if (csv) {
      EXPECT_NE(second->find(",\"entry 42, with \"\"quotes\"\", a comma\","), std::string::npos)
          << *second;
    } else {
      EXPECT_NE(second->find("\"message\":\"entry 42, with \\\"quotes\\\", a comma\""),
                std::string::npos)
          << *second;
    }
    EXPECT_FALSE(follow.ReadLine(100).has_value());
    EXPECT_EQ(follow.Stop(), 0) << "it stops cleanly on SIGTERM";
    EXPECT_EQ(follow.Err(), "");
  }
}

// A log cut and written again, past where the follower had read, between
// two of its looks (copy and truncate, with the writer at once behind it):
// what the log now holds is read from its start, not taken for the rest of
// what was there before the cut.
TEST(LogFollow, ALogCutAndWrittenPastWhereItWasReadIsReadFromItsStart) {
  for (const auto& [log, format] : {std::pair{"app.csv", 1}, std::pair{"app.log", 0}}) {
    SCOPED_TRACE(log);
    TempDir dir;
    const TwoEntries two = WriteTwo(dir, log, format);
    // At least as long as what was read: the length alone does not tell.
    ASSERT_GE(two.second.size(), two.first.size());
    WriteFile(dir.Path(log), two.first);
    ToolProcess follow({"log", "follow", log, "--from-start", "--format", "json"}, dir.Root());
    const auto first = follow.ReadLine(10000);
    ASSERT_TRUE(first.has_value()) << follow.Err();
    EXPECT_NE(first->find("entry 41"), std::string::npos) << *first;

    follow.Pause();
    WriteFile(dir.Path(log), two.second);
    follow.Resume();
    const auto second = follow.ReadLine(10000);
    ASSERT_TRUE(second.has_value()) << follow.Err();
    EXPECT_NE(second->find("entry 42"), std::string::npos) << *second;
    EXPECT_EQ(follow.Stop(), 0);
    EXPECT_NE(follow.Err().find("truncated; reading it from its start"), std::string::npos)
        << follow.Err();
  }
}

// follow takes the outputs show takes: an aligned table, and SQLite, where
// each batch it prints is committed (here it stops after --count entries).
TEST(LogFollow, WritesATableAndIntoSqlite) {
  TempDir dir;
  WriteFile(dir.Path("app.csv"), Log());
  const ToolRun table =
      RunTool({"log", "follow", "app.csv", "--from-start", "--format", "table", "--count", "2"},
              dir.Root());
  ASSERT_EQ(table.exitCode, 0) << table.err;
  EXPECT_EQ(std::count(table.out.begin(), table.out.end(), '\n'), 3) << table.out;
  EXPECT_EQ(table.out.rfind("TIME ", 0), 0u) << table.out;
  EXPECT_NE(table.out.find("cmdLoad_Click"), std::string::npos) << table.out;

  const ToolRun sqlite =
      RunTool({"log", "follow", "app.csv", "--from-start", "--sqlite", "logs.db", "--count", "3"},
              dir.Root());
  ASSERT_EQ(sqlite.exitCode, 0) << sqlite.err;
  EXPECT_EQ(sqlite.out, "");
  const std::string db = dir.Path("logs.db");
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries"), 3);
  std::string message;
  Query(db, "SELECT message FROM entries WHERE number = 7", &message);
  EXPECT_EQ(message, "no \"rows\", none");
  std::string host;
  Query(db, "SELECT DISTINCT host FROM entries", &host);
  EXPECT_NE(host, "(null)");
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries WHERE log_id = (SELECT id FROM logs)"), 3);
}

// Read again from the start (a follower killed after its commit, before
// its state was saved), the entries are not added twice; an import after
// it adds only the entry the follower did not read, and --host names the
// host.
TEST(LogFollow, AddsEachEntryToSqliteOnce) {
  TempDir dir;
  WriteFile(dir.Path("app.csv"), Log());
  for (int run = 0; run < 2; ++run) {
    const ToolRun sqlite = RunTool({"log", "follow", "app.csv", "--from-start", "--sqlite",
                                    "logs.db", "--count", "3", "--host", "desk1"},
                                   dir.Root());
    ASSERT_EQ(sqlite.exitCode, 0) << sqlite.err;
  }
  const std::string db = dir.Path("logs.db");
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries"), 3);
  const ToolRun import = RunTool({"log", "show", "--sqlite", "logs.db", "app.csv"}, dir.Root());
  ASSERT_EQ(import.exitCode, 0) << import.err;
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries"), 4);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM logs"), 1);
  EXPECT_EQ(Query(db, "SELECT count(DISTINCT offset) FROM entries"), 4);
  std::string host;
  Query(db, "SELECT host FROM entries WHERE id = 1", &host);
  EXPECT_EQ(host, "desk1");
  const ToolRun refused = RunTool({"log", "follow", "app.csv", "--host", "desk1"}, dir.Root());
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("--host requires --to or --sqlite"), std::string::npos) << refused.err;
}

}  // namespace
