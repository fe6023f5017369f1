// The collector's JSON Lines files (HOST.jsonl, from `dizez log collect`
// or an older collector's rsyslog template): a line an entry, its fields as
// strings with the key that names it (host, log and offset), read back as
// the log commands read a log's entries. The key lets an import and a
// report count an entry once where the file holds copies of it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <tuple>

#include "dizez/logreader.h"

namespace dizez::tool {

struct CollectedEntry {
  std::string host;
  std::string log;      // the log's generation on its machine
  uint64_t origin = 0;  // the entry's offset in that log
  // entry.offset and entry.size: the line's place in the collected file.
  logs::Entry entry;
  std::tuple<std::string, std::string, uint64_t> Key() const { return {host, log, origin}; }
};

// The keys seen among the collected files of one command: an entry counts
// the first time its key comes; the copies are counted, and said once.
class CollectedOnce {
 public:
  bool First(const CollectedEntry& entry);
  // "dizez: N copies of collected entries counted once" on standard error.
  void Say() const;

 private:
  std::set<std::tuple<std::string, std::string, uint64_t>> seen_;
  uint64_t copies_ = 0;
};

// Whether the file begins as a collector's JSON Lines do ('{'), where a
// log begins with a quote, a CR LF or a date.
bool IsCollectedFile(const std::string& path);

// Reads the whole lines of the file from byte from on: onEntry for each
// entry, onProblem for a line that is no entry (passed over). A last line
// without its newline is still being written: not read. end: where the
// last whole line ends. False with error set when the file cannot be read.
bool ReadCollectedFile(const std::string& path, uint64_t from,
                       const std::function<void(const CollectedEntry&)>& onEntry,
                       const logs::LogParser::ProblemHandler& onProblem, std::string* error,
                       uint64_t* end = nullptr);

}  // namespace dizez::tool
