// The collector's files in one directory, as `dizez log collect` writes
// them: per sending host HOST.csv (the control's comma format), HOST.jsonl
// (one JSON object an entry: its fields, host, log and offset, which name
// it, and csv_end, the size of HOST.csv once the entry's record was in it)
// and HOST.other (messages without the dizez fields, as received). An
// entry is written once: per host and log generation the store keeps the
// highest offset written, and an entry at or before it is a copy sent
// again after a lost acknowledgement, taken and dropped. The marks survive
// a kill at any moment: the record goes to HOST.csv first, then its line
// to HOST.jsonl, then the mark moves in memory; HOST.marks, replaced whole
// now and then, holds the marks and the files' sizes they cover, and at
// the start HOST.jsonl is read on from there (its last line, torn, is cut
// off; a record in HOST.csv beyond the last line's csv_end, whose line was
// never written, is cut off too, to come again).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace dizez::tool {

class CollectStore {
 public:
  enum class Outcome { Written, Copy, Other, Failed };

  // Takes the directory's lock (.dizez-collect.lock), waiting while another
  // collector holds it; creates the directory when missing. sync: each
  // entry is on disk (fdatasync) before Put returns. Throws Failure.
  CollectStore(const std::string& dir, bool sync);
  ~CollectStore();  // checkpoints
  CollectStore(const CollectStore&) = delete;
  CollectStore& operator=(const CollectStore&) = delete;

  // One message as the collector received it (raw) and the sender's host
  // name as the collector read it (for a message without the dizez
  // fields). Failed (why set) when a file could not be written: then no
  // file holds any of it, and it may be given again.
  Outcome Put(const std::string& hostname, const std::string& raw, std::string& why);

  // Saves the marks of every host written since its last checkpoint.
  void Checkpoint();
  // Closes the files, so that the next entry opens them anew under their
  // names (after the collector's files were rotated).
  void Reopen();

  // The name of a host's files: the host with each byte but letters,
  // digits, '.', '-' and '_' made '_', and a first '.' too (a name from the
  // network leads to no other directory).
  static std::string FileStem(const std::string& host);

 private:
  struct Host;
  Host* Open(const std::string& stem, std::string& why);
  void Reconcile(Host& host);
  bool SaveMarks(Host& host);
  void Close(Host& host);

  std::string dir_;
  bool sync_;
  int lock_ = -1;
  uint64_t clock_ = 0;
  std::map<std::string, std::unique_ptr<Host>> hosts_;  // by file stem
};

}  // namespace dizez::tool
