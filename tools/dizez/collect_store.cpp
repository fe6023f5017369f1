// The collector's files: opening a host's, finding its marks again at the
// start, and saving them (see collect_store.h). The entries themselves are
// written by collect_write.cpp.
#include "collect_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "collect_host.h"
#include "json_fields.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// Opens, recovers and checkpoints the files of each sending host, under a directory lock held from
// construction to destruction. Open hands out a host's descriptors and measures the files; on a
// host's first successful opening it also runs Reconcile, which joins the saved marks with the
// JSON lines written after them, cuts unfinished tails and saves the result. Close, Checkpoint and
// Reconcile all lead to SaveMarks, which needs the descriptors still open. A closed host stays in
// hosts_ with its marks, so opening it again needs no second scan.
constexpr char kLockName[] = ".dizez-collect.lock";
constexpr char kMarksHeader[] = "dizez collect marks 1";
constexpr size_t kOpenHostsMax = 128;
constexpr size_t kScanChunk = 1 << 16;

// Read access is for Reconcile, which scans the JSON lines through this same descriptor. O_APPEND
// makes the next write land at the new end after a file was cut shorter.
int OpenAppending(const std::string& path) {
  return ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0640);
}

uint64_t SizeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

uint64_t InodeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<uint64_t>(st.st_ino) : 0;
}

void Say(const std::string& what) {
  std::fprintf(stderr, "dizez: log collect: %s\n", what.c_str());
}

// What HOST.marks held: the marks, and the files' sizes they cover.
struct SavedMarks {
  // Tells whether HOST.jsonl is still the file the marks were saved for; the name alone would not
  // show a rotation.
  uint64_t jsonlInode = 0;
  uint64_t jsonlSize = 0;
  uint64_t csvSize = 0;
  std::map<CollectKey, uint64_t> marks;
};

// A missing file gives nullopt silently, as for a host seen for the first time; one that does not
// parse is reported, and the caller then scans HOST.jsonl from its start.
std::optional<SavedMarks> ReadMarks(const std::string& path) {
  std::FILE* in = std::fopen(path.c_str(), "re");
  if (in == nullptr) return std::nullopt;
  SavedMarks saved;
  char header[64] = {};
  bool whole = std::fgets(header, sizeof header, in) != nullptr &&
               std::string(header) == std::string(kMarksHeader) + "\n" &&
               std::fscanf(in, "jsonl %" SCNu64 " %" SCNu64 "\ncsv %" SCNu64 "\n",
                           &saved.jsonlInode, &saved.jsonlSize, &saved.csvSize) == 3;
  char host[300], log[300];
  uint64_t offset = 0;
  // The widths leave room for the terminating zero in the 300-byte buffers. KeyOf admits only
  // words of at most 255 printable characters without spaces, so each saved key reads back as two
  // words.
  while (whole && std::fscanf(in, "mark %299s %299s %" SCNu64 "\n", host, log, &offset) == 3) {
    saved.marks[{host, log}] = offset;
  }
  // The loop also stops at a line it cannot parse; text left over there makes the whole file count
  // as unusable.
  whole = whole && std::fgetc(in) == EOF;
  std::fclose(in);
  if (!whole) {
    Say(path + ": not whole; reading the marks from the files alone");
    return std::nullopt;
  }
  return saved;
}

}  // namespace

CollectStore::CollectStore(const std::string& dir, bool sync) : dir_(dir), sync_(sync) {
  if (::mkdir(dir.c_str(), 0750) != 0 && errno != EEXIST) {
    throw Failure(Shortened(dir) + ": " + std::strerror(errno));
  }
  const std::string lock = dir + "/" + kLockName;
  lock_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
  if (lock_ < 0) throw Failure(Shortened(lock) + ": " + std::strerror(errno));
  // Another collector of this directory (the one a restarted rsyslogd left
  // finishing its last entry) ends first.
  while (::flock(lock_, LOCK_EX) != 0) {
    if (errno != EINTR) throw Failure(Shortened(lock) + ": " + std::strerror(errno));
  }
}

// The hosts are closed first, so their marks are saved while the lock still keeps another
// collector out.
CollectStore::~CollectStore() {
  for (auto& [stem, host] : hosts_) Close(*host);
  if (lock_ >= 0) ::close(lock_);
}

// "../web 1" becomes "_._web_1". Different hosts can share a stem ("a b" and "a_b"), and then
// share files; their marks stay apart because the key holds the host name itself.
std::string CollectStore::FileStem(const std::string& host) {
  std::string stem;
  for (const char c : host) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '_' || (c == '.' && !stem.empty());
    stem += plain ? c : '_';
  }
  return stem.empty() ? "_" : stem;
}

CollectStore::Host* CollectStore::Open(const std::string& stem, std::string& why) {
  std::unique_ptr<Host>& slot = hosts_[stem];
  if (!slot) {
    slot = std::make_unique<Host>();
    slot->path = dir_ + "/" + stem;
  }
  Host& host = *slot;
  // A counter serves as the time of last use, so the order does not depend on the system clock.
  host.used = ++clock_;
  if (host.csv >= 0) return &host;
  // Too many open: the one written longest ago is closed.
  size_t open = 0;
  Host* oldest = nullptr;
  for (auto& [name, other] : hosts_) {
    if (other->csv < 0 || other.get() == &host) continue;
    ++open;
    if (oldest == nullptr || other->used < oldest->used) oldest = other.get();
  }
  // With 128 others open, one is closed before this host opens, which keeps the total at 128.
  if (open >= kOpenHostsMax && oldest != nullptr) Close(*oldest);
  host.csv = OpenAppending(host.path + ".csv");
  // Not tried once the first open failed, so errno still belongs to the file named in why.
  host.jsonl = host.csv < 0 ? -1 : OpenAppending(host.path + ".jsonl");
  if (host.jsonl < 0) {
    why = host.path + (host.csv < 0 ? ".csv: " : ".jsonl: ") + std::strerror(errno);
    Close(host);
    return nullptr;
  }
  host.csvSize = SizeOf(host.csv);
  host.jsonlSize = SizeOf(host.jsonl);
  if (!host.reconciled) Reconcile(host);
  return &host;
}

void CollectStore::Reconcile(Host& host) {
  // Set once per Host object: after Reopen the marks in memory go on, and only the file sizes are
  // measured anew.
  host.reconciled = true;
  const std::optional<SavedMarks> saved = ReadMarks(host.path + ".marks");
  // The saved marks stand even for files replaced since: they were saved
  // only after what they cover was on disk.
  if (saved) host.marks = saved->marks;
  // A different inode or a file shorter than the saved size means the saved position does not
  // apply, so the scan starts at 0.
  const bool sameFile = saved && saved->jsonlInode == InodeOf(host.jsonl) &&
                        saved->jsonlSize <= host.jsonlSize;
  uint64_t at = sameFile ? saved->jsonlSize : 0;
  std::optional<uint64_t> csvEnd;
  // Stands when no line follows the saved position; otherwise the csv_end of the last line that
  // has one replaces it.
  if (sameFile) csvEnd = saved->csvSize;
  std::string line;
  uint64_t lineStart = at;
  std::string chunk(kScanChunk, '\0');
  while (true) {
    const ssize_t got = ::pread(host.jsonl, chunk.data(), chunk.size(), static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // A line may span two chunks, so line keeps its beginning from one read to the next.
    for (ssize_t k = 0; k < got; ++k) {
      if (chunk[static_cast<size_t>(k)] != '\n') {
        line += chunk[static_cast<size_t>(k)];
        continue;
      }
      if (const std::optional<JsonFields> fields = ParseJsonFields(line)) {
        const std::optional<CollectKey> key = KeyOf(*fields);
        const std::optional<uint64_t> offset = OffsetOf(*fields);
        if (key && offset) {
          // Inserts the first offset seen for a key, or finds the mark already there and only ever
          // raises it: offsets 10, 30, 20 leave 30.
          uint64_t& mark = host.marks.try_emplace(*key, *offset).first->second;
          if (*offset > mark) mark = *offset;
        }
        if (const std::string* end = FindField(*fields, "csv_end")) {
          csvEnd = std::strtoull(end->c_str(), nullptr, 10);
        }
      }
      line.clear();
      lineStart = at + static_cast<uint64_t>(k) + 1;
    }
    at += static_cast<uint64_t>(got);
  }
  // lineStart is just past the last newline. With 500 bytes and the last newline ending at 460,
  // the final 40 are cut, so the next line does not join onto them.
  if (lineStart < host.jsonlSize && ::ftruncate(host.jsonl, static_cast<off_t>(lineStart)) == 0) {
    Say(host.path + ".jsonl: a torn last line taken off (" +
        std::to_string(host.jsonlSize - lineStart) + " bytes)");
    host.jsonlSize = lineStart;
  }
  // If the last csv_end is 1200 and the file has 1250 bytes, 50 go. Without any csv_end known, the
  // file is left as it is.
  if (csvEnd && host.csvSize > *csvEnd && ::ftruncate(host.csv, static_cast<off_t>(*csvEnd)) == 0) {
    Say(host.path + ".csv: a record not confirmed taken off (" +
        std::to_string(host.csvSize - *csvEnd) + " bytes; it comes again)");
    host.csvSize = *csvEnd;
  }
  host.since = 1;  // the marks as found are saved at once
  SaveMarks(host);
}

bool CollectStore::SaveMarks(Host& host) {
  // Nothing new to save, or the files are closed and Close has already been through here.
  if (host.since == 0 || host.csv < 0) return true;
  // What the marks cover is on disk before they are.
  if (::fdatasync(host.csv) != 0 || ::fdatasync(host.jsonl) != 0) return false;
  std::ostringstream text;
  text << kMarksHeader << "\njsonl " << InodeOf(host.jsonl) << ' ' << host.jsonlSize << "\ncsv "
       << host.csvSize << '\n';
  for (const auto& [key, offset] : host.marks) {
    text << "mark " << key.first << ' ' << key.second << ' ' << offset << '\n';
  }
  const std::string body = text.str();
  const std::string path = host.path + ".marks";
  const std::string temporary = path + ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0640);
  bool ok = fd >= 0 && WriteAll(fd, body);
  // ok comes last here and in the next step, so the descriptor is still closed after a failed
  // write.
  ok = fd >= 0 && ::fsync(fd) == 0 && ok;
  ok = fd >= 0 && ::close(fd) == 0 && ok;
  // The rename puts the new marks in place in one step; until then the old file stays whole under
  // its name.
  ok = ok && ::rename(temporary.c_str(), path.c_str()) == 0;
  if (ok) {
    // Syncing the directory makes the rename itself last through a crash.
    const int directory = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
      ::fsync(directory);
      ::close(directory);
    }
    // Reset only on success, so after a failure the next call tries again.
    host.since = 0;
  } else {
    Say(path + ": cannot save the marks: " + std::strerror(errno));
  }
  return ok;
}

void CollectStore::Checkpoint() {
  for (auto& [stem, host] : hosts_) SaveMarks(*host);
}

void CollectStore::Close(Host& host) {
  // Before the descriptors go, since saving syncs both files and reads the inode through them.
  SaveMarks(host);
  for (int* fd : {&host.csv, &host.jsonl, &host.other}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void CollectStore::Reopen() {
  for (auto& [stem, host] : hosts_) Close(*host);
}

}  // namespace dizez::tool
