// `dizez log show --sqlite DB`: entries appended to the table "entries",
// one transaction per file. The schema is the README's; texts are stored as
// UTF-8 (a byte that is not UTF-8 read as Latin-1).
#include <dlfcn.h>
#include <sqlite3.h>

#include "log_tools.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// SQLite is loaded when a show asks for a database, not with the tool: most
// runs of the tool never write one, and each would pay for the library's
// loading at start-up.
constexpr char kSqliteLibrary[] = "libsqlite3.so.0";

// clang-format off
#define DIZEZ_SQLITE_FUNCTIONS(X)                                                  \
  X(open_v2) X(errmsg) X(close) X(busy_timeout) X(prepare_v2) X(exec) X(finalize) \
  X(bind_int64) X(bind_int) X(bind_null) X(bind_text) X(step) X(reset)            \
  X(clear_bindings)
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

// Run at each opening. IF NOT EXISTS leaves a table that is already there as it stands, so a
// column added here does not reach older databases, and kInsert would then fail to prepare against
// them.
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
CREATE INDEX IF NOT EXISTS entries_number ON entries(number);
CREATE INDEX IF NOT EXISTS entries_time ON entries(time);
)";

// The 28 columns and placeholders stand in the order in which Put binds them; id is left out, so
// SQLite assigns it. A change here needs the same change in kSchema and Put.
constexpr char kInsert[] =
    "INSERT INTO entries (file, offset, format, time, timestamp, user_id, exe_name, module, "
    "procedure, number, level, line, level_overridden, message, log_only, response, log_text, "
    "user_title_1, user_field_1, user_title_2, user_field_2, user_title_3, user_field_3, "
    "user_title_4, user_field_4, user_title_5, user_field_5, ambiguous) VALUES "
    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";

// Tied to the five title and field pairs in kSchema and kInsert; fields of an entry beyond the
// fifth are not stored.
constexpr int kUserFieldSlots = 5;
constexpr int kBusyMilliseconds = 5000;

class SqliteSink : public LogSink {
 public:
  explicit SqliteSink(const std::string& path) : sql_(Sqlite()), path_(path) {
    // A failed open usually still yields a connection that holds the error and must be closed; it
    // is null only when memory ran out. The message is copied first, as its text belongs to the
    // connection.
    if (sql_.open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
      const std::string why = db_ ? sql_.errmsg(db_) : "out of memory";
      sql_.close(db_);
      throw Failure(path + ": " + why);
    }
    sql_.busy_timeout(db_, kBusyMilliseconds);
    Exec(kSchema);
    // Preparing looks up the table, so the schema has to be run before this.
    if (sql_.prepare_v2(db_, kInsert, -1, &insert_, nullptr) != SQLITE_OK) Fail();
  }
  // A transaction still open here never reached End or Flush, so its rows are dropped. The
  // statement goes before the connection, which sqlite3_close would refuse to close while a
  // statement is left.
  ~SqliteSink() override {
    if (open_) sql_.exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sql_.finalize(insert_);
    sql_.close(db_);
  }

  void Begin(const std::string&) override { Open(); }
  void End() override { Commit(); }
  void Flush() override { Commit(); }

  void Put(const std::string& file, const logs::Entry& e) override {
    // Does nothing inside the transaction that Begin opened, but starts a new one for an entry
    // that follows a Flush.
    Open();
    // Parameters count from 1. Each branch below must advance k exactly once, or the later values
    // land in the wrong columns.
    int k = 0;
    Text(++k, file);
    sql_.bind_int64(insert_, ++k, static_cast<sqlite3_int64>(e.offset));
    Text(++k, e.format == logs::LogFormat::Text ? "text" : "comma");
    Text(++k, e.time.Iso());
    Text(++k, e.timestamp);
    Text(++k, e.userId);
    Text(++k, e.exeName);
    Text(++k, e.module);
    Text(++k, e.procedure);
    sql_.bind_int(insert_, ++k, e.number);
    sql_.bind_int(insert_, ++k, e.level);
    sql_.bind_int(insert_, ++k, e.line);
    if (e.levelOverridden) {
      sql_.bind_int(insert_, ++k, *e.levelOverridden ? 1 : 0);
    } else {
      sql_.bind_null(insert_, ++k);
    }
    Text(++k, e.message);
    sql_.bind_int(insert_, ++k, e.logOnly ? 1 : 0);
    if (e.logOnly) {
      sql_.bind_null(insert_, ++k);
    } else {
      Text(++k, e.response);
    }
    Text(++k, e.logText);
    // Missing slots are bound as NULL. With two fields, parameters 18 to 21 hold them and 22 to 27
    // are NULL; a field without a title has NULL for the title only.
    for (int slot = 0; slot < kUserFieldSlots; ++slot) {
      const size_t at = static_cast<size_t>(slot);
      const logs::UserField* field = at < e.userFields.size() ? &e.userFields[at] : nullptr;
      if (field && field->title) {
        Text(++k, *field->title);
      } else {
        sql_.bind_null(insert_, ++k);
      }
      if (field) {
        Text(++k, field->value);
      } else {
        sql_.bind_null(insert_, ++k);
      }
    }
    sql_.bind_int(insert_, ++k, e.ambiguous ? 1 : 0);
    if (sql_.step(insert_) != SQLITE_DONE) Fail();
    // A statement that has been stepped must be reset before it can take new bindings; the reset
    // alone would keep the old ones.
    sql_.reset(insert_);
    sql_.clear_bindings(insert_);
  }

 private:
  void Text(int k, const std::string& bytes) {
    const std::string text = AsUtf8(bytes);
    // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, which is needed because text
    // ends with this method.
    sql_.bind_text(insert_, k, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Exec(const char* sql) {
    if (sql_.exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail();
  }
  void Open() {
    if (open_) return;
    // IMMEDIATE takes the write lock now, so a wait for another writer, up to the busy timeout,
    // happens here and not at the first insert.
    Exec("BEGIN IMMEDIATE");
    open_ = true;
  }
  void Commit() {
    if (!open_) return;
    // Cleared first, so the destructor sends no ROLLBACK after a failed COMMIT; closing the
    // connection drops a transaction that is still open.
    open_ = false;
    Exec("COMMIT");
  }
  // Reads the connection's latest error, so it must come before any other call on db_.
  [[noreturn]] void Fail() { throw Failure(path_ + ": " + sql_.errmsg(db_)); }

  const SqliteLibrary& sql_;
  std::string path_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  bool open_ = false;
};

}  // namespace

std::unique_ptr<LogSink> MakeSqliteSink(const std::string& path) {
  return std::make_unique<SqliteSink>(path);
}

}  // namespace dizez::tool
