// The SQLite database of `--sqlite DB`: the table "entries", and the table
// "logs" that says, for each log imported, which file it is and how far it
// was read, so that a log imported again adds only what it gained.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "dizez/logreader.h"

namespace dizez::tool {

// Which file a log is, and the bytes read of it: the file's device and
// inode, and a hash of the bytes before offset (see LogCheckHash), so that a
// log replaced or cut under the same name is told from the one read.
struct ImportedLog {
  int64_t id = 0;  // the row of "logs"; 0 for one not yet saved
  std::string file;
  std::optional<std::string> host;
  uint64_t device = 0;
  uint64_t inode = 0;
  std::string format;  // "text", "comma", or "" before the first entry
  uint64_t offset = 0;  // the end of the last whole entry read
  uint64_t hash = 0;
};

// Where a collected entry came from: its log's generation on its machine
// and its offset there (with the host, the key that names it).
struct EntryOrigin {
  std::string log;
  uint64_t offset = 0;
};

class LogDatabase {
 public:
  // Opens the database file named path (always a file of that name: never a
  // URI, nor SQLite's in-memory database), creating it and its tables when
  // missing and adding the columns an older one lacks. Throws Failure.
  explicit LogDatabase(const std::string& path);
  ~LogDatabase();
  LogDatabase(const LogDatabase&) = delete;
  LogDatabase& operator=(const LogDatabase&) = delete;

  // A transaction (none is open twice); Commit makes the indexes first, so
  // that a first import inserts into a table without them.
  void Begin();
  void Commit();
  // Removes every entry and every log (--replace), inside the transaction.
  void Clear();

  // The latest log saved with this device and inode (and, where the system
  // gives no inodes, this file name).
  std::optional<ImportedLog> FindLog(uint64_t device, uint64_t inode, const std::string& file);
  // Saves log as read to its offset; a log without an id gets one.
  void SaveLog(ImportedLog& log);

  // Inserts an entry read from file; host and logId are NULL when absent.
  // An entry of a collector's file gives its origin: one whose host and
  // origin are in the table already is not inserted again.
  void Put(const std::string& file, const std::optional<std::string>& host,
           std::optional<int64_t> logId, const logs::Entry& entry,
           const std::optional<EntryOrigin>& origin = std::nullopt);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The hash an ImportedLog keeps of the file at path read to offset (FNV-1a
// over its first 4096 bytes and the 4096 before offset); nullopt when path
// is no longer that file (device, inode) or is shorter.
std::optional<uint64_t> LogCheckHash(const std::string& path, uint64_t offset, uint64_t device,
                                     uint64_t inode);

// The name handed to SQLite for the file named path: one that SQLite reads
// as that file whatever its build (not as a URI or ":memory:").
std::string SqliteFileName(const std::string& path);

}  // namespace dizez::tool
