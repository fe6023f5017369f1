// `dizez log show --sqlite`: a log imported again adds only the entries it
// gained, a log replaced or cut under the same name is a new log, --replace
// starts over; the database is always the file named; an older database
// gains the new columns; the host column from --host and --host-from-dir.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

// Appends entries numbered first, first + 1 ... to log, written by the
// control in format (0 text, 1 comma).
void Write(const TempDir& dir, const std::string& log, int format, int first, int count) {
  WriteFile(dir.Path("write.lua"), R"(
local c = AddControl("DIzez")
c.LogEnabled = true
c.ErrorLogName = arg[1]
c.LogFormat = tonumber(arg[2])
for n = tonumber(arg[3]), tonumber(arg[3]) + tonumber(arg[4]) - 1 do
  c.ErrorModule = "mod" .. n
  c.ErrorMessageVB = "entry " .. n .. ", with \"quotes\""
  c.ErrorLevelOVD = 70
  c.ErrorNumber = n
end
)");
  const ToolRun run = RunTool({"run", "write.lua", log, std::to_string(format),
                               std::to_string(first), std::to_string(count)},
                              dir.Root());
  ASSERT_EQ(run.exitCode, 0) << run.err;
}

int64_t Query(const std::string& db, const std::string& sql, std::string* text = nullptr) {
  sqlite3* handle = nullptr;
  EXPECT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK) << db;
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr), SQLITE_OK)
      << sqlite3_errmsg(handle);
  int64_t value = -1;
  if (sqlite3_step(statement) == SQLITE_ROW) {
    value = sqlite3_column_int64(statement, 0);
    const unsigned char* t = sqlite3_column_text(statement, 0);
    if (text) *text = t ? reinterpret_cast<const char*>(t) : "(null)";
  }
  sqlite3_finalize(statement);
  sqlite3_close(handle);
  return value;
}

void Import(const TempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), {"log", "show", "--sqlite", "logs.db"});
  const ToolRun run = RunTool(args, dir.Root());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

// The numbers in the table, in the order imported.
std::string Numbers(const std::string& db) {
  std::string numbers;
  Query(db, "SELECT group_concat(number, ' ') FROM (SELECT number FROM entries ORDER BY id)",
        &numbers);
  return numbers;
}

// A log of entries 1 to 3 is imported; then it changes, and is imported
// again with the files given.
TEST(LogImport, EachEntryOfALogIsImportedOnce) {
  enum class Change { None, Grow, Torn, ReplacedByNew, CutAndRefilled, Rotated, StartOver };
  struct Case {
    const char* name;
    Change change;
    std::vector<std::string> again;  // "LOG" is the log's name
    const char* numbers;             // the table's afterwards, in order
    int logs;                        // rows of "logs"
  };
  const std::vector<Case> cases = {
      {"imported twice", Change::None, {"LOG"}, "1 2 3", 1},
      {"grown", Change::Grow, {"LOG"}, "1 2 3 4 5", 1},
      {"torn at the end, then whole", Change::Torn, {"LOG"}, "1 2 3 4", 1},
      {"replaced under its name", Change::ReplacedByNew, {"LOG"}, "1 2 3 11 12", 2},
      {"cut and written again", Change::CutAndRefilled, {"LOG"}, "1 2 3 21 22 23 24", 2},
      {"rotated by rename", Change::Rotated, {"LOG.1", "LOG"}, "1 2 3 4 31 32", 2},
      {"--replace", Change::StartOver, {"--replace", "LOG"}, "1 2 3 4", 1},
  };
  for (const char* log : {"app.log", "app.csv"}) {
    const int format = std::string(log) == "app.log" ? 0 : 1;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(log) + ": " + c.name);
      TempDir dir;
      const std::string path = dir.Path(log);
      const std::string db = dir.Path("logs.db");
      Write(dir, log, format, 1, 3);
      Import(dir, {log});
      ASSERT_EQ(Numbers(db), "1 2 3");
      std::vector<std::string> again;
      for (const std::string& arg : c.again)
        again.push_back(arg.rfind("LOG", 0) == 0 ? log + arg.substr(3) : arg);
      switch (c.change) {
        case Change::None:
          break;
        case Change::Grow:
          Write(dir, log, format, 4, 2);
          break;
        case Change::Torn: {
          // Entry 4's first half: not read, and read once it is whole.
          Write(dir, "four", format, 4, 1);
          const std::string four = ReadFile(dir.Path("four"));
          const std::string sep = format == 1 ? "\r\n" : "";
          WriteFile(path, ReadFile(path) + sep + four.substr(0, four.size() / 2));
          Import(dir, again);
          EXPECT_EQ(Numbers(db), "1 2 3");
          WriteFile(path, ReadFile(path) + four.substr(four.size() / 2));
          break;
        }
        case Change::ReplacedByNew:
          ASSERT_EQ(::unlink(path.c_str()), 0);
          Write(dir, log, format, 11, 2);
          break;
        case Change::CutAndRefilled:
          ASSERT_EQ(::truncate(path.c_str(), 0), 0);
          Write(dir, log, format, 21, 4);
          break;
        case Change::Rotated:
          Write(dir, log, format, 4, 1);
          ASSERT_EQ(::rename(path.c_str(), (path + ".1").c_str()), 0);
          Write(dir, log, format, 31, 2);
          break;
        case Change::StartOver:
          Write(dir, log, format, 4, 1);
          break;
      }
      Import(dir, again);
      EXPECT_EQ(Numbers(db), c.numbers);
      EXPECT_EQ(Query(db, "SELECT count(*) FROM logs"), c.logs);
      // Every entry names its log, and each log was read to its end.
      EXPECT_EQ(Query(db, "SELECT count(*) FROM entries WHERE log_id NOT IN (SELECT id FROM logs)"),
                0);
      struct stat st {};
      ASSERT_EQ(::stat(path.c_str(), &st), 0);
      EXPECT_EQ(Query(db, "SELECT offset FROM logs WHERE id = (SELECT max(id) FROM logs)"),
                static_cast<int64_t>(st.st_size));
    }
  }
}

// Imports of one log at once (two nightly jobs that overlap): the second
// waits for the first and adds what the first did not.
TEST(LogImport, ImportsAtOnceAddEachEntryOnce) {
  TempDir dir;
  Write(dir, "app.csv", 1, 1, 3000);
  WriteFile(dir.Path("empty.csv"), "");
  Import(dir, {"empty.csv"});  // the tables
  // The database held by another writer while the imports start: they all
  // start before any has read the log.
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(dir.Path("logs.db").c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::vector<std::unique_ptr<ToolProcess>> imports;
  for (int k = 0; k < 3; ++k) {
    imports.push_back(std::make_unique<ToolProcess>(
        std::vector<std::string>{"log", "show", "--sqlite", "logs.db", "app.csv"}, dir.Root()));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(holder);
  for (auto& import : imports) {
    EXPECT_FALSE(import->ReadLine(30000).has_value()) << import->Err();
    EXPECT_EQ(import->Err(), "");
  }
  const std::string db = dir.Path("logs.db");
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries"), 3000);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM logs"), 2);
}

// The name given is the database file's, whatever it looks like to SQLite.
TEST(LogImport, TheDatabaseIsTheFileNamed) {
  TempDir dir;
  Write(dir, "app.csv", 1, 1, 2);
  for (const std::string name : {"file:u2.db", ":memory:", "file:x.db?mode=memory", "plain.db"}) {
    SCOPED_TRACE(name);
    const ToolRun run = RunTool({"log", "show", "--sqlite", name, "app.csv"}, dir.Root());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_TRUE(FileExists(dir.Path(name)));
    EXPECT_EQ(Query(dir.Path(name), "SELECT count(*) FROM entries"), 2);
  }
  EXPECT_EQ(ListDirectory(dir.Root()),
            (std::vector<std::string>{":memory:", "app.csv", "file:u2.db", "file:x.db?mode=memory",
                                      "plain.db", "write.lua"}));
}

// A database written before the logs were known gains their columns and
// keeps its rows.
TEST(LogImport, AnOlderDatabaseGainsTheNewColumns) {
  TempDir dir;
  Write(dir, "app.csv", 1, 1, 2);
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(dir.Path("logs.db").c_str(), &handle), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(handle,
                         "CREATE TABLE entries (id INTEGER PRIMARY KEY, file TEXT NOT NULL, "
                         "offset INTEGER NOT NULL, format TEXT NOT NULL, time TEXT NOT NULL, "
                         "timestamp TEXT NOT NULL, user_id TEXT NOT NULL, exe_name TEXT NOT NULL, "
                         "module TEXT NOT NULL, procedure TEXT NOT NULL, number INTEGER NOT NULL, "
                         "level INTEGER NOT NULL, line INTEGER NOT NULL, level_overridden INTEGER, "
                         "message TEXT NOT NULL, log_only INTEGER NOT NULL, response TEXT, "
                         "log_text TEXT NOT NULL, user_title_1 TEXT, user_field_1 TEXT, "
                         "user_title_2 TEXT, user_field_2 TEXT, user_title_3 TEXT, "
                         "user_field_3 TEXT, user_title_4 TEXT, user_field_4 TEXT, "
                         "user_title_5 TEXT, user_field_5 TEXT, ambiguous INTEGER NOT NULL);"
                         "INSERT INTO entries VALUES (1,'old.log',0,'text','1994-03-08T14:05:09',"
                         "'','','','','',99,1,1,0,'',0,'OK','',NULL,NULL,NULL,NULL,NULL,NULL,"
                         "NULL,NULL,NULL,NULL,0)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(handle);
  Import(dir, {"--host", "web01", "app.csv"});
  const std::string db = dir.Path("logs.db");
  EXPECT_EQ(Numbers(db), "99 1 2");
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries WHERE host IS NULL AND log_id IS NULL"), 1);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries WHERE host = 'web01' AND log_id = 1"), 2);
}

// A collector's directory or file per host: the host is the directory's
// name, or the file's before its first dot.
TEST(LogImport, TheHostColumnSaysWhereALogCameFrom) {
  TempDir dir;
  for (const char* host : {"web01", "web02"}) {
    ASSERT_EQ(::mkdir(dir.Path(host).c_str(), 0700), 0);
    Write(dir, std::string(host) + "/app.csv", 1, 1, 2);
  }
  Import(dir, {"--host-from-dir", "web01/app.csv", "web02/app.csv"});
  const std::string db = dir.Path("logs.db");
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries WHERE host = 'web01'"), 2);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries WHERE host = 'web02'"), 2);
  std::string host;
  Query(db, "SELECT group_concat(host) FROM logs", &host);
  EXPECT_EQ(host, "web01,web02");
  // A file per host, and one of them rotated: the name before the first dot.
  Write(dir, "web03.csv", 1, 1, 1);
  Write(dir, "web03.csv.1", 1, 1, 1);
  Import(dir, {"--host-from-file", "web03.csv.1", "web03.csv"});
  EXPECT_EQ(Query(db, "SELECT count(*) FROM entries WHERE host = 'web03'"), 2);
}

}  // namespace
