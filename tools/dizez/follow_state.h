// Where `dizez log follow --state FILE` was: the log's identity (the file's
// device and inode, and a hash of every byte before the position) and the
// offset of the end of the last entry handed on; kept in a small text file
// replaced whole (written, synced, renamed), and looked for again at the
// next start, across rotation while the follower was stopped.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dizez/logreader.h"

namespace dizez::tool {

// The hash of a log's bytes from its start (64-bit FNV-1a), fed in pieces.
class PrefixHash {
 public:
  static constexpr uint64_t kEmpty = 0xcbf29ce484222325ULL;
  void Add(std::string_view bytes);
  uint64_t value() const { return value_; }
  void Reset(uint64_t value = kEmpty) { value_ = value; }

 private:
  uint64_t value_ = kEmpty;
};

// A place in a log: which generation of it (logId, the same in a copy made
// by copy-and-truncate), which file holds it, and how far it was read.
struct FollowMark {
  std::string logId;  // "DEVICE-INODE-HASH" of the file the generation began in
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t offset = 0;  // the end of the last entry settled
  uint64_t hash = PrefixHash::kEmpty;  // of the bytes before offset
  std::optional<logs::LogFormat> format;
};

struct SavedState {
  std::string log;  // the followed log's absolute path
  FollowMark mark;
};

// Reads the state file; nullopt when there is none. Throws Failure for a
// file that is not a follower's state.
std::optional<SavedState> LoadState(const std::string& path);
// Replaces the state file: a temporary beside it, written, synced and
// renamed over it, then the directory synced. Returns false with errno set
// when it could not.
bool SaveState(const std::string& path, const SavedState& state);

// The log's absolute path, its directory made absolute (the log itself
// need not exist yet).
std::string AbsoluteLogPath(const std::string& path);

// The hash of the first size bytes of the open file; nullopt when it holds
// fewer.
std::optional<uint64_t> HashOfPrefix(int fd, uint64_t size);

// A file to read before the log itself, after a stop: the one the last
// position is in, from that position, or one rotated after it, whole.
struct ResumeFile {
  std::string path;
  int fd = -1;  // open for reading, owned by the caller
  FollowMark from;
};

// Where to go on after a stop, found once at the start.
struct ResumePlan {
  std::vector<ResumeFile> before;  // read to their ends, in order, first
  // Whether the log under its name goes on from the saved position (then
  // `before` is empty); else it is read from its start.
  bool logContinues = false;
  FollowMark logFrom;
  std::vector<std::string> notes;  // what was found, for standard error
};

// The rule: the named log, when it is the same file and its first
// mark.offset bytes still hash to mark.hash, goes on from there. Otherwise
// the file the position is in is looked for in the log's directory, first
// by its device and inode (rotation by rename: `log.1`, `log.N` or any other
// name) and then, among the numbered siblings `log.N`, by the hash of its
// first mark.offset bytes (a copy made by copy-and-truncate); the one found
// is read on from the position, then the numbered siblings newer than it
// (`log.K-1` down to `log.1` after `log.K`) whole, then the log from its
// start. When none is found the log is read from its start.
ResumePlan PlanResume(const std::string& log, const FollowMark& mark);

}  // namespace dizez::tool
