// Desktop file services on POSIX, the handle table: the open descriptor
// behind each handle, the writes held for it until it is next moved, read,
// measured or closed, and which handles hold a whole-file lock.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <new>
#include <utility>

#include "file_table.h"
#include "syscalls.h"
#include "warning_sink.h"

namespace win {
namespace detail {
namespace {

std::vector<OpenHandle>& Handles() {
  return g_handleTable;
}

constexpr int64_t kNanoseconds = 1'000'000'000;

// The block for held bytes is handed from a closed handle to the next, so
// that writing an entry after the first allocates nothing.
constexpr size_t kFirstHeldCapacity = 4096;
// The block doubles from its first size to what a held write needs, which is
// never more than the holding limit: so the block never passes the limit
// (_lwrite's short case relies on it).
static_assert((kHeldLimit & (kHeldLimit - 1)) == 0 && kHeldLimit % kFirstHeldCapacity == 0);

HeldBytes& SpareBlock() {
  static HeldBytes spare;
  return spare;
}

}  // namespace

constinit std::vector<OpenHandle> g_handleTable;
constinit bool g_durableWrites = false;

namespace {
constinit HeldBytes g_noBlock;
}  // namespace

constinit LastWriter g_lastWriter{HFILE_ERROR, &g_noBlock};

void ForgetLastWriter() {
  g_lastWriter = LastWriter{HFILE_ERROR, &g_noBlock};
}

HFILE AddHandle(OpenHandle&& handle) {
  ForgetLastWriter();
  std::vector<OpenHandle>& table = Handles();
  if (table.size() < static_cast<size_t>(kFirstHandle)) table.resize(kFirstHandle);
  size_t slot = kFirstHandle;
  while (slot < table.size() && table[slot].fd >= 0) ++slot;
  if (slot == table.size()) {
    table.push_back(std::move(handle));
  } else {
    table[slot] = std::move(handle);
  }
  OpenHandle& added = table[slot];
  const HFILE file = static_cast<HFILE>(slot);
  // A handle for writing takes the spare block and is the last writer from
  // the start: its first short write is held without a look-up.
  if (added.writable) {
    if (added.held.empty() && SpareBlock().capacity > added.held.capacity) {
      std::swap(added.held, SpareBlock());
    }
    g_lastWriter = LastWriter{file, &added.held};
  }
  return file;
}

int RemoveHandle(HFILE file) {
  ForgetLastWriter();
  OpenHandle& entry = Handles()[static_cast<size_t>(file)];
  const int fd = entry.fd;
  if (entry.held.empty() && entry.held.capacity > SpareBlock().capacity) {
    std::swap(SpareBlock(), entry.held);
  }
  // Made a closed entry again in place (its members' own initial values,
  // without first clearing the whole of it).
  std::destroy_at(&entry);
  ::new (static_cast<void*>(&entry)) OpenHandle;
  return fd;
}

void Hold(OpenHandle& handle, const void* bytes, size_t count) {
  HeldBytes& held = handle.held;
  if (held.TryAppend(bytes, count)) return;
  if (held.empty() && SpareBlock().capacity > held.capacity) std::swap(held, SpareBlock());
  if (held.TryAppend(bytes, count)) return;
  // Grows the block (at least doubling it), keeping what is held.
  size_t capacity = held.capacity < kFirstHeldCapacity ? kFirstHeldCapacity : held.capacity;
  while (capacity - held.size < count) capacity *= 2;
  std::unique_ptr<char[]> block(new char[capacity]);
  if (held.size != 0) std::memcpy(block.get(), held.block.get(), held.size);
  held.block = std::move(block);
  held.capacity = capacity;
  held.TryAppend(bytes, count);
}

namespace {

// Some kernels and file systems know no RWF_APPEND; the end is then found
// first (under the lock, nobody else appends in between).
bool AppendFlagRefused(int error) {
  return error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

// The descriptor stops appending every write, so that a write at a
// position lands there: its other flags stay as the open left them.
bool StopAppending(OpenHandle& handle) {
  if (sys::calls.fcntl(handle.fd, F_SETFL, kOpenStatusFlags) != 0) return false;
  handle.appendFlag = false;
  return true;
}

// One system call of a transfer: up to count bytes at the position, or at
// the end of the file (a plain write where the descriptor appends).
ssize_t WriteOnce(OpenHandle& handle, const char* bytes, size_t count, off_t at) {
  if (!handle.appending) {
    if (handle.appendFlag && !StopAppending(handle)) return -1;
    return sys::calls.pwrite(handle.fd, bytes, count, at);
  }
  if (handle.appendFlag) return sys::calls.write(handle.fd, bytes, count);
  static bool appendFlagWorks = true;
  if (appendFlagWorks) {
    iovec piece{const_cast<char*>(bytes), count};
    const ssize_t put = sys::calls.pwritev2(handle.fd, &piece, 1, -1, RWF_APPEND);
    if (put >= 0 || !AppendFlagRefused(errno)) return put;
    appendFlagWorks = false;
  }
  if (sys::calls.lseek(handle.fd, 0, SEEK_END) < 0) return -1;
  return sys::calls.write(handle.fd, bytes, count);
}

// Writes all count bytes, retrying after a signal and continuing after a
// short count; the position (and a known length) move past what reached
// the file. false when the file refused some of it.
// (Inline in its callers, for the return after the system call.)
// speed: comma_record_vs_same_calls_floor
[[gnu::always_inline]] inline bool Transfer(OpenHandle& handle, const void* buffer, size_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  bool refused = false;
  while (done < count) {
    const ssize_t put =
        WriteOnce(handle, bytes + done, count - done, handle.position + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) {
      refused = true;
      WarnAboutFile("write", nullptr, handle.fd, put < 0 ? errno : 0);
      break;
    }
    done += static_cast<size_t>(put);
  }
  if (done != 0) handle.written = true;
  if (handle.appending && handle.lengthKnown) {
    handle.length += static_cast<off_t>(done);
    handle.position = handle.length;
  } else {
    handle.position += static_cast<off_t>(done);
    if (handle.lengthKnown && handle.position > handle.length) handle.length = handle.position;
  }
  // Where a refused write left the file's end is measured, not assumed.
  if (refused) handle.lengthKnown = false;
  return !refused;
}

}  // namespace

bool PassOn(OpenHandle& handle) {
  HeldBytes& held = handle.held;
  if (held.empty()) return true;
  const bool taken = Transfer(handle, held.block.get(), held.size);
  if (!taken) handle.lost = true;
  held.size = 0;
  return taken;
}

bool Put(OpenHandle& handle, const void* bytes, size_t count) {
  // Bytes that cannot follow the held ones are not written either.
  return PassOn(handle) && Transfer(handle, bytes, count);
}

namespace {

// What the file services look at: type and permissions, identity (with the
// birth time, which never changes) and length, never the times that
// writes change. Asking a file system with fine-grained timestamps for a
// file's change or modification time makes the next write to it take a
// fresh timestamp, and so update the file's inode on disk; an appender that
// looked at the log's times before each entry would pay that update on
// every entry.
constexpr unsigned kFactsMask = STATX_TYPE | STATX_MODE | STATX_INO | STATX_SIZE | STATX_BTIME;
void FactsFrom(const struct statx& info, FileFacts* facts) {
  facts->mode = info.stx_mode;
  facts->device = makedev(info.stx_dev_major, info.stx_dev_minor);
  facts->inode = info.stx_ino;
  facts->born = (info.stx_mask & STATX_BTIME)
                    ? info.stx_btime.tv_sec * kNanoseconds + info.stx_btime.tv_nsec
                    : kBirthUnknown;
  facts->size = static_cast<off_t>(info.stx_size);
}

void FactsFrom(const struct stat& info, FileFacts* facts) {
  facts->mode = info.st_mode;
  facts->device = info.st_dev;
  facts->inode = info.st_ino;
  facts->size = info.st_size;
}

// statx(2) is refused by some sandboxes that do not know it (and missing
// from old kernels, where the C library usually stands in for it); the
// plain stat calls then answer.
bool StatxMissing() {
  return errno == ENOSYS || errno == EPERM;
}

// Whether statx(2) takes a null name for "the descriptor itself": the
// kernel then neither copies nor looks up an empty name (Linux 6.11 and
// later). An older kernel answers EFAULT, and the empty name is used from
// then on.
std::atomic<bool> g_nullNameTaken{true};

int StatxOf(int directory, const char* name, int flags, struct statx* info) {
  const bool itself = (flags & AT_EMPTY_PATH) && *name == '\0';
  if (itself && g_nullNameTaken.load(std::memory_order_relaxed)) {
    if (sys::calls.statx(directory, nullptr, flags, kFactsMask, info) == 0) return 0;
    if (errno != EFAULT) return -1;
    g_nullNameTaken.store(false, std::memory_order_relaxed);
  }
  return sys::calls.statx(directory, name, flags, kFactsMask, info);
}

int Facts(int directory, const char* name, int flags, FileFacts* facts) {
  struct statx info {};
  if (StatxOf(directory, name, flags, &info) == 0) {
    FactsFrom(info, facts);
    return 0;
  }
  if (!StatxMissing()) return -1;
  struct stat plain {};
  const int got = (flags & AT_EMPTY_PATH) ? sys::calls.fstat(directory, &plain)
                                          : sys::calls.fstatat(AT_FDCWD, name, &plain, 0);
  if (got == 0) FactsFrom(plain, facts);
  return got;
}

}  // namespace

int FactsOf(int fd, FileFacts* facts) {
  return Facts(fd, "", AT_EMPTY_PATH, facts);
}

int FactsOfPath(const char* name, FileFacts* facts) {
  return Facts(AT_FDCWD, name, 0, facts);
}

off_t LengthOf(const OpenHandle& handle) {
  if (handle.lengthKnown) return handle.length;
  FileFacts facts;
  if (FactsOf(handle.fd, &facts) != 0) return -1;
  return facts.size;
}

}  // namespace detail

namespace diag {

size_t OpenFiles() {
  size_t count = 0;
  for (const detail::OpenHandle& handle : detail::Handles()) count += handle.fd >= 0;
  return count;
}

}  // namespace diag
}  // namespace win
