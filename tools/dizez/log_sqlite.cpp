// `--sqlite DB`: the database of entries and of the logs read into it. The
// schema is the manual's; texts are stored as UTF-8 (a byte that is not
// UTF-8 read as Latin-1).
#include <dlfcn.h>
#include <sqlite3.h>

#include <array>
#include <iterator>

#include "log_database.h"
#include "log_tools.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// SQLite is loaded when a command asks for a database, not with the tool:
// most runs of the tool never write one, and each would pay for the
// library's loading at start-up.
constexpr char kSqliteLibrary[] = "libsqlite3.so.0";

// clang-format off
#define DIZEZ_SQLITE_FUNCTIONS(X)                                                  \
  X(open_v2) X(errmsg) X(close) X(busy_timeout) X(prepare_v2) X(exec) X(finalize) \
  X(bind_int64) X(bind_int) X(bind_null) X(bind_text) X(step) X(reset)            \
  X(clear_bindings) X(column_int64) X(column_text) X(last_insert_rowid)
// clang-format on

// The functions the export calls, found in the loaded library.
struct SqliteLibrary {
// The types come from the sqlite3.h declarations through decltype, which evaluates nothing, so the
// tool refers to no SQLite symbol that would have to be linked.
#define DIZEZ_SQLITE_MEMBER(name) decltype(&sqlite3_##name) name = nullptr;
  DIZEZ_SQLITE_FUNCTIONS(DIZEZ_SQLITE_MEMBER)
#undef DIZEZ_SQLITE_MEMBER
};

// dlerror gives the text of the latest failure and clears it, so this has to run right after the
// dlopen or dlsym that failed, before another dl call.
std::string LoadFailure(const char* what) {
  const char* reason = ::dlerror();
  return std::string("cannot use SQLite for --sqlite: ") + what + ": " +
         (reason ? reason : "unknown reason");
}

// Loads the library once; a Failure naming it when it is missing.
const SqliteLibrary& Sqlite() {
  // The static is initialised by the first caller while other threads wait. If the lambda throws,
  // it stays uninitialised and the next call tries the load again.
  static const SqliteLibrary library = [] {
    // RTLD_NOW resolves the library's symbols here rather than at a later call. The handle stays
    // open after success, because the pointers in the table lead into the library.
    void* handle = ::dlopen(kSqliteLibrary, RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw Failure(LoadFailure(kSqliteLibrary));
    SqliteLibrary found;
#define DIZEZ_SQLITE_FIND(name)                                                           \
  found.name = reinterpret_cast<decltype(found.name)>(::dlsym(handle, "sqlite3_" #name)); \
  if (!found.name) throw Failure(LoadFailure("sqlite3_" #name));
    DIZEZ_SQLITE_FUNCTIONS(DIZEZ_SQLITE_FIND)
#undef DIZEZ_SQLITE_FIND
    return found;
  }();
  return library;
}

constexpr char kSchema[] = R"(
CREATE TABLE IF NOT EXISTS entries (
  id INTEGER PRIMARY KEY,
  file TEXT NOT NULL,
  offset INTEGER NOT NULL,
  format TEXT NOT NULL,
  time TEXT NOT NULL,
  timestamp TEXT NOT NULL,
  user_id TEXT NOT NULL,
  exe_name TEXT NOT NULL,
  module TEXT NOT NULL,
  procedure TEXT NOT NULL,
  number INTEGER NOT NULL,
  level INTEGER NOT NULL,
  line INTEGER NOT NULL,
  level_overridden INTEGER,
  message TEXT NOT NULL,
  log_only INTEGER NOT NULL,
  response TEXT,
  log_text TEXT NOT NULL,
  user_title_1 TEXT, user_field_1 TEXT,
  user_title_2 TEXT, user_field_2 TEXT,
  user_title_3 TEXT, user_field_3 TEXT,
  user_title_4 TEXT, user_field_4 TEXT,
  user_title_5 TEXT, user_field_5 TEXT,
  ambiguous INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS logs (
  id INTEGER PRIMARY KEY,
  file TEXT NOT NULL,
  host TEXT,
  device INTEGER NOT NULL,
  inode INTEGER NOT NULL,
  format TEXT NOT NULL,
  offset INTEGER NOT NULL,
  hash INTEGER NOT NULL,
  imported TEXT NOT NULL
);
)";

// Columns that databases written before them lack, added in place.
constexpr const char* kAddedColumns[] = {
    "ALTER TABLE entries ADD COLUMN host TEXT",
    "ALTER TABLE entries ADD COLUMN log_id INTEGER REFERENCES logs(id)",
    "ALTER TABLE entries ADD COLUMN origin_log TEXT",
    "ALTER TABLE entries ADD COLUMN origin_offset INTEGER",
};
constexpr const char* kAddedColumnNames[] = {"host", "log_id", "origin_log", "origin_offset"};

// An entry of a collector's file once, by its key: made with the columns,
// before any row is added (a partial index: the rows of plain logs, whose
// origin is NULL, are not in it).
constexpr char kKeyIndex[] =
    "CREATE UNIQUE INDEX IF NOT EXISTS entries_origin ON entries(host, origin_log, origin_offset) "
    "WHERE origin_log IS NOT NULL";

constexpr char kIndexes[] =
    "CREATE INDEX IF NOT EXISTS entries_number ON entries(number);"
    "CREATE INDEX IF NOT EXISTS entries_time ON entries(time);"
    "CREATE INDEX IF NOT EXISTS logs_inode ON logs(inode, device)";

constexpr char kInsert[] =
    "INSERT INTO entries (file, offset, format, time, timestamp, user_id, exe_name, module, "
    "procedure, number, level, line, level_overridden, message, log_only, response, log_text, "
    "user_title_1, user_field_1, user_title_2, user_field_2, user_title_3, user_field_3, "
    "user_title_4, user_field_4, user_title_5, user_field_5, ambiguous, host, log_id, origin_log, "
    "origin_offset) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) "
    "ON CONFLICT DO NOTHING";

// Inode 0 is what a system without inodes gives every file: then the name
// tells the logs apart.
constexpr char kFindLog[] =
    "SELECT id, file, host, format, offset, hash FROM logs WHERE device = ? AND inode = ? "
    "AND (inode != 0 OR file = ?) ORDER BY id DESC LIMIT 1";
constexpr char kInsertLog[] =
    "INSERT INTO logs (file, host, device, inode, format, offset, hash, imported) "
    "VALUES (?,?,?,?,?,?,?,datetime('now'))";
constexpr char kUpdateLog[] =
    "UPDATE logs SET file = ?, host = ?, format = ?, offset = ?, hash = ?, "
    "imported = datetime('now') WHERE id = ?";

constexpr int kUserFieldSlots = 5;
// The most parameters of a statement (kInsert's).
constexpr size_t kParameters = 32;
constexpr int kBusyMilliseconds = 5000;

sqlite3_int64 Int(uint64_t value) {
  return static_cast<sqlite3_int64>(value);
}

}  // namespace

std::string SqliteFileName(const std::string& path) {
  // Some builds read "file:..." as a URI whatever the open's flags say, and
  // every build reads ":memory:" (and names of its kind) as no file at all.
  if (path.rfind("file:", 0) == 0 || (!path.empty() && path[0] == ':')) return "./" + path;
  return path;
}

struct LogDatabase::State {
  const SqliteLibrary& sql = Sqlite();
  std::string path;
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  sqlite3_stmt* findLog = nullptr;
  sqlite3_stmt* insertLog = nullptr;
  sqlite3_stmt* updateLog = nullptr;
  bool open = false;
  std::array<std::string, kParameters + 1> utf8;  // by parameter number
  char iso[logs::LogTime::kIsoSize];

  [[noreturn]] void Fail() { throw Failure(Shortened(path) + ": " + sql.errmsg(db)); }
  void Exec(const char* statement) {
    if (sql.exec(db, statement, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
  }
  sqlite3_stmt* Prepare(const char* statement) {
    sqlite3_stmt* prepared = nullptr;
    if (sql.prepare_v2(db, statement, -1, &prepared, nullptr) != SQLITE_OK) Fail();
    return prepared;
  }
  // Binds bytes as UTF-8 text to parameter k. The text is not copied: it
  // stays where it is (ASCII, as most is) or in a buffer of the parameter's
  // own until the statement has run (Done), which every caller waits for
  // (the ratio log_sqlite_vs_sqlite3_import_and_index).
  void Text(sqlite3_stmt* s, int k, std::string_view bytes) {
    unsigned char high = 0;
    for (const char c : bytes) high |= static_cast<unsigned char>(c);
    if (high >= 0x80) {
      std::string& text = utf8[static_cast<size_t>(k)];
      text = AsUtf8(std::string(bytes));
      bytes = text;
    }
    sql.bind_text(s, k, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
  }
  // The same, or NULL for none; bytes must stay until Done.
  void OptionalText(sqlite3_stmt* s, int k, const std::string* bytes) {
    if (bytes) {
      Text(s, k, *bytes);
    } else {
      sql.bind_null(s, k);
    }
  }
  void Done(sqlite3_stmt* s) {
    if (sql.step(s) != SQLITE_DONE) Fail();
    sql.reset(s);
    sql.clear_bindings(s);
  }
  bool HasColumn(const char* table, const char* column) {
    sqlite3_stmt* s = Prepare((std::string("SELECT 1 FROM pragma_table_info('") + table +
                               "') WHERE name = '" + column + "'")
                                  .c_str());
    const bool found = sql.step(s) == SQLITE_ROW;
    sql.finalize(s);
    return found;
  }
};

LogDatabase::LogDatabase(const std::string& path) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.path = path;
  if (s.sql.open_v2(SqliteFileName(path).c_str(), &s.db,
                    SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    const std::string why = s.db ? s.sql.errmsg(s.db) : "out of memory";
    s.sql.close(s.db);
    s.db = nullptr;
    throw Failure(Shortened(path) + ": " + why);
  }
  s.sql.busy_timeout(s.db, kBusyMilliseconds);
  // The tables made or completed only when they are not whole yet: an
  // import that finds them so takes no write lock before its own.
  if (!s.HasColumn("entries", "origin_offset") || !s.HasColumn("logs", "hash")) {
    s.Exec("BEGIN IMMEDIATE");
    s.open = true;
    s.Exec(kSchema);
    for (size_t k = 0; k < std::size(kAddedColumns); ++k) {
      if (!s.HasColumn("entries", kAddedColumnNames[k])) s.Exec(kAddedColumns[k]);
    }
    s.Exec(kKeyIndex);
    Commit();
  }
  s.insert = s.Prepare(kInsert);
  s.findLog = s.Prepare(kFindLog);
  s.insertLog = s.Prepare(kInsertLog);
  s.updateLog = s.Prepare(kUpdateLog);
}

LogDatabase::~LogDatabase() {
  State& s = *state_;
  if (s.open) s.sql.exec(s.db, "ROLLBACK", nullptr, nullptr, nullptr);
  for (sqlite3_stmt* statement : {s.insert, s.findLog, s.insertLog, s.updateLog})
    s.sql.finalize(statement);
  s.sql.close(s.db);
}

void LogDatabase::Begin() {
  if (state_->open) return;
  state_->Exec("BEGIN IMMEDIATE");
  state_->open = true;
}

void LogDatabase::Commit() {
  if (!state_->open) return;
  state_->Exec(kIndexes);
  state_->open = false;
  state_->Exec("COMMIT");
}

void LogDatabase::Clear() {
  Begin();
  state_->Exec("DELETE FROM entries; DELETE FROM logs");
}

std::optional<ImportedLog> LogDatabase::FindLog(uint64_t device, uint64_t inode,
                                                const std::string& file) {
  State& s = *state_;
  sqlite3_stmt* q = s.findLog;
  s.sql.bind_int64(q, 1, Int(device));
  s.sql.bind_int64(q, 2, Int(inode));
  s.Text(q, 3, file);
  std::optional<ImportedLog> found;
  const int step = s.sql.step(q);
  if (step == SQLITE_ROW) {
    ImportedLog log;
    log.id = s.sql.column_int64(q, 0);
    auto text = [&](int k) {
      const unsigned char* t = s.sql.column_text(q, k);
      return t ? std::optional<std::string>(reinterpret_cast<const char*>(t)) : std::nullopt;
    };
    log.file = text(1).value_or("");
    log.host = text(2);
    log.format = text(3).value_or("");
    log.device = device;
    log.inode = inode;
    log.offset = static_cast<uint64_t>(s.sql.column_int64(q, 4));
    log.hash = static_cast<uint64_t>(s.sql.column_int64(q, 5));
    found = log;
  }
  s.sql.reset(q);
  s.sql.clear_bindings(q);
  if (step != SQLITE_ROW && step != SQLITE_DONE) s.Fail();
  return found;
}

void LogDatabase::SaveLog(ImportedLog& log) {
  State& s = *state_;
  Begin();
  if (log.id == 0) {
    sqlite3_stmt* q = s.insertLog;
    s.Text(q, 1, log.file);
    s.OptionalText(q, 2, log.host ? &*log.host : nullptr);
    s.sql.bind_int64(q, 3, Int(log.device));
    s.sql.bind_int64(q, 4, Int(log.inode));
    s.Text(q, 5, log.format);
    s.sql.bind_int64(q, 6, Int(log.offset));
    s.sql.bind_int64(q, 7, Int(log.hash));
    s.Done(q);
    log.id = s.sql.last_insert_rowid(s.db);
    return;
  }
  sqlite3_stmt* q = s.updateLog;
  s.Text(q, 1, log.file);
  s.OptionalText(q, 2, log.host ? &*log.host : nullptr);
  s.Text(q, 3, log.format);
  s.sql.bind_int64(q, 4, Int(log.offset));
  s.sql.bind_int64(q, 5, Int(log.hash));
  s.sql.bind_int64(q, 6, log.id);
  s.Done(q);
}

void LogDatabase::Put(const std::string& file, const std::optional<std::string>& host,
                      std::optional<int64_t> logId, const logs::Entry& e,
                      const std::optional<EntryOrigin>& origin) {
  State& s = *state_;
  Begin();
  sqlite3_stmt* q = s.insert;
  int k = 0;
  s.Text(q, ++k, file);
  s.sql.bind_int64(q, ++k, Int(e.offset));
  s.Text(q, ++k, logs::FormatName(e.format));  // a word of static storage
  s.Text(q, ++k, std::string_view(s.iso, static_cast<size_t>(e.time.WriteIso(s.iso) - s.iso)));
  s.Text(q, ++k, e.timestamp);
  s.Text(q, ++k, e.userId);
  s.Text(q, ++k, e.exeName);
  s.Text(q, ++k, e.module);
  s.Text(q, ++k, e.procedure);
  s.sql.bind_int(q, ++k, e.number);
  s.sql.bind_int(q, ++k, e.level);
  s.sql.bind_int(q, ++k, e.line);
  if (e.levelOverridden) {
    s.sql.bind_int(q, ++k, *e.levelOverridden ? 1 : 0);
  } else {
    s.sql.bind_null(q, ++k);
  }
  s.Text(q, ++k, e.message);
  s.sql.bind_int(q, ++k, e.logOnly ? 1 : 0);
  if (e.logOnly) {
    s.sql.bind_null(q, ++k);
  } else {
    s.Text(q, ++k, e.response);
  }
  s.Text(q, ++k, e.logText);
  for (int slot = 0; slot < kUserFieldSlots; ++slot) {
    const size_t at = static_cast<size_t>(slot);
    const logs::UserField* field = at < e.userFields.size() ? &e.userFields[at] : nullptr;
    s.OptionalText(q, ++k, field && field->title ? &*field->title : nullptr);
    s.OptionalText(q, ++k, field ? &field->value : nullptr);
  }
  s.sql.bind_int(q, ++k, e.ambiguous ? 1 : 0);
  s.OptionalText(q, ++k, host ? &*host : nullptr);
  if (logId) {
    s.sql.bind_int64(q, ++k, *logId);
  } else {
    s.sql.bind_null(q, ++k);
  }
  if (origin) {
    s.Text(q, ++k, origin->log);
    s.sql.bind_int64(q, ++k, Int(origin->offset));
  } else {
    s.sql.bind_null(q, ++k);
    s.sql.bind_null(q, ++k);
  }
  s.Done(q);
}

}  // namespace dizez::tool
