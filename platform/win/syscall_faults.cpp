// The test hooks on the file services' system calls: entries that count and
// decide each call, then make the system's own.
#include "syscall_faults.h"

#include <array>
#include <cerrno>
#include <iterator>

#include "syscalls.h"

namespace win::sys {
namespace {

// Puts a counting layer between the file services and the system by swapping the shared calls
// table. Arming a plan, setting a chooser or asking for a watch installs the hooked entries on
// first use. From then on each hooked entry asks one decision function, which counts the call,
// applies the armed plans and then the chooser. The entry then sets errno and returns -1, or goes
// on to kDefaults, perhaps with fewer bytes. One static state holds plans, chooser and counts
// until Reset clears it and restores the table, so counts must be read before Reset.
constexpr size_t kCallCount = static_cast<size_t>(Call::kCount);
// Indexed by the value of Call, so the order must follow the enum; the assertion below checks only
// the number of names, not their order.
constexpr const char* kNames[] = {"openat", "read",      "pread", "write", "pwrite",  "pwritev2",
                                  "lseek",  "flock",     "statx", "fstat", "fstatat", "faccessat",
                                  "fcntl",  "ftruncate", "fsync", "close", "fstatfs"};
static_assert(std::size(kNames) == kCallCount, "one name per call");

// What is armed on one entry: a failure (errno), or a shortened transfer
// (bytes), of the call numbered due, counted from the arming.
struct Plan {
  bool armed = false;
  bool sticky = false;
  unsigned due = 0;
  unsigned seen = 0;
  int error = 0;       // a failure's errno
  size_t shortTo = 0;  // a shortening's most bytes

  // Counts one call; true when the plan applies to it.
  bool Due() {
    // With due 3, the first two calls leave seen at 1 and 2 and pass; the third applies. A sticky
    // plan stays armed, so every later call applies too. An unarmed plan does not count.
    if (!armed || ++seen < due) return false;
    // Only armed is cleared: error and shortTo stay readable, and Decide reads them after this
    // returns.
    if (!sticky) armed = false;
    return true;
  }
};

struct State {
  bool watching = false;
  std::array<unsigned, kCallCount> counts{};
  std::array<Plan, kCallCount> failures{};
  std::array<Plan, kCallCount> shortenings{};
  Chooser chooser = nullptr;
  void* context = nullptr;
};

State& TheState() {
  static State state;
  return state;
}

// Counts the call and decides it: an errno to fail with, or 0 (and *count
// perhaps lowered).
int Decide(Call call, size_t* count) {
  State& state = TheState();
  const auto index = static_cast<size_t>(call);
  ++state.counts[index];
  // Both plans count this call, so that neither loses its place.
  const bool fails = state.failures[index].Due();
  // Due() stands first because it must run even where there is no byte count. A shortening that
  // falls due on a call already small enough is used up without effect.
  if (state.shortenings[index].Due() && count != nullptr &&
      *count > state.shortenings[index].shortTo) {
    *count = state.shortenings[index].shortTo;
  }
  // A planned failure wins over a shortening due on the same call, and the chooser is not asked.
  // Otherwise the chooser sees the count as already shortened.
  if (fails) return state.failures[index].error;
  if (state.chooser != nullptr) {
    // Gives the chooser a valid pointer for calls that move no bytes; what it writes there is
    // dropped.
    size_t none = 0;
    return state.chooser(call, count != nullptr ? count : &none, state.context);
  }
  return 0;
}

template <typename Result>
Result Failed(int error) {
  errno = error;
  return static_cast<Result>(-1);
}

// The entries a test puts in the table: each decides, then makes the
// system's own call.
int HookedOpenat(int directory, const char* name, int flags, mode_t mode) {
  if (const int e = Decide(Call::Openat, nullptr)) return Failed<int>(e);
  // Goes through kDefaults, not calls: calls holds this very function while hooked, and would
  // recurse without end.
  return kDefaults.openat(directory, name, flags, mode);
}
ssize_t HookedRead(int fd, void* buffer, size_t count) {
  // Lowers the local copy of count, so the caller learns of the shortening only from the result.
  // Shortened to 0, a read returns 0, which looks like the end of the file.
  if (const int e = Decide(Call::Read, &count)) return Failed<ssize_t>(e);
  return kDefaults.read(fd, buffer, count);
}
ssize_t HookedPread(int fd, void* buffer, size_t count, off_t offset) {
  if (const int e = Decide(Call::Pread, &count)) return Failed<ssize_t>(e);
  return kDefaults.pread(fd, buffer, count, offset);
}
ssize_t HookedWrite(int fd, const void* buffer, size_t count) {
  if (const int e = Decide(Call::Write, &count)) return Failed<ssize_t>(e);
  return kDefaults.write(fd, buffer, count);
}
ssize_t HookedPwrite(int fd, const void* buffer, size_t count, off_t offset) {
  if (const int e = Decide(Call::Pwrite, &count)) return Failed<ssize_t>(e);
  return kDefaults.pwrite(fd, buffer, count, offset);
}
ssize_t HookedPwritev2(int fd, const struct iovec* pieces, int count, off_t offset, int flags) {
  size_t bytes = 0;
  for (int i = 0; i < count; ++i) bytes += pieces[i].iov_len;
  const size_t asked = bytes;
  if (const int e = Decide(Call::Pwritev2, &bytes)) return Failed<ssize_t>(e);
  if (bytes == asked) return kDefaults.pwritev2(fd, pieces, count, offset, flags);
  // Shortened: the first bytes of the pieces, in as many pieces as they take.
  struct iovec cut[8];
  int used = 0;
  // Pieces of 10 and 20 bytes shortened to 15 become 10 and 5. The caller's array is left as it
  // was, and a cut to 0 bytes passes no pieces.
  for (int i = 0; i < count && used < 8 && bytes > 0; ++i) {
    const size_t take = pieces[i].iov_len < bytes ? pieces[i].iov_len : bytes;
    cut[used++] = {pieces[i].iov_base, take};
    bytes -= take;
  }
  return kDefaults.pwritev2(fd, cut, used, offset, flags);
}
off_t HookedLseek(int fd, off_t offset, int origin) {
  if (const int e = Decide(Call::Lseek, nullptr)) return Failed<off_t>(e);
  return kDefaults.lseek(fd, offset, origin);
}
int HookedFlock(int fd, int operation) {
  if (const int e = Decide(Call::Flock, nullptr)) return Failed<int>(e);
  return kDefaults.flock(fd, operation);
}
int HookedStatx(int directory, const char* name, int flags, unsigned mask, struct statx* info) {
  if (const int e = Decide(Call::Statx, nullptr)) return Failed<int>(e);
  return kDefaults.statx(directory, name, flags, mask, info);
}
int HookedFstat(int fd, struct stat* info) {
  if (const int e = Decide(Call::Fstat, nullptr)) return Failed<int>(e);
  return kDefaults.fstat(fd, info);
}
int HookedFstatat(int directory, const char* name, struct stat* info, int flags) {
  if (const int e = Decide(Call::Fstatat, nullptr)) return Failed<int>(e);
  return kDefaults.fstatat(directory, name, info, flags);
}
int HookedFaccessat(int directory, const char* name, int mode, int flags) {
  if (const int e = Decide(Call::Faccessat, nullptr)) return Failed<int>(e);
  return kDefaults.faccessat(directory, name, mode, flags);
}
int HookedFcntl(int fd, int command, int argument) {
  if (const int e = Decide(Call::Fcntl, nullptr)) return Failed<int>(e);
  return kDefaults.fcntl(fd, command, argument);
}
int HookedFtruncate(int fd, off_t length) {
  if (const int e = Decide(Call::Ftruncate, nullptr)) return Failed<int>(e);
  return kDefaults.ftruncate(fd, length);
}
int HookedFsync(int fd) {
  if (const int e = Decide(Call::Fsync, nullptr)) return Failed<int>(e);
  return kDefaults.fsync(fd);
}
int HookedClose(int fd) {
  // A close that fails still releases the descriptor, as close(2) does.
  const int e = Decide(Call::Close, nullptr);
  // The real close runs first, so that the injected errno is set last and is the one the caller
  // sees.
  const int closed = kDefaults.close(fd);
  return e != 0 ? Failed<int>(e) : closed;
}

int HookedFstatfs(int fd, struct statfs* info) {
  if (const int e = Decide(Call::Fstatfs, nullptr)) return Failed<int>(e);
  return kDefaults.fstatfs(fd, info);
}

// Filled by position, in the order of the members of Calls. Entries of the same type, such as
// fsync and close, could be swapped without an error from the compiler.
constexpr Calls kHooked = {HookedOpenat, HookedRead,      HookedPread,   HookedWrite,
                           HookedPwrite, HookedPwritev2,  HookedLseek,   HookedFlock,
                           HookedStatx,  HookedFstat,     HookedFstatat, HookedFaccessat,
                           HookedFcntl,  HookedFtruncate, HookedFsync,   HookedClose,
                           HookedFstatfs};

void StartWatching() {
  State& state = TheState();
  // Arming a second plan keeps the counts gathered so far; only the first start after a Reset
  // zeroes them.
  if (state.watching) return;
  state.watching = true;
  state.counts.fill(0);
  calls = kHooked;
}

}  // namespace

const char* NameOf(Call call) {
  const auto index = static_cast<size_t>(call);
  return index < kCallCount ? kNames[index] : "?";
}

void FailNth(Call call, unsigned n, int error, bool sticky) {
  StartWatching();
  // Replaces any earlier failure plan for this call, and n of 0 disarms it. Seen starts at 0, so n
  // counts from here: after five counted reads, n of 1 fails the sixth.
  TheState().failures[static_cast<size_t>(call) % kCallCount] =
      Plan{n != 0, sticky, n, 0, error, 0};
}

void ShortenNth(Call call, unsigned n, size_t bytes) {
  StartWatching();
  TheState().shortenings[static_cast<size_t>(call) % kCallCount] =
      Plan{n != 0, false, n, 0, 0, bytes};
}

void SetChooser(Chooser chooser, void* context) {
  StartWatching();
  // Null takes the chooser away, while counting and armed plans go on.
  TheState().chooser = chooser;
  TheState().context = context;
}

void Watch() {
  StartWatching();
}

unsigned CountOf(Call call) {
  return TheState().counts[static_cast<size_t>(call) % kCallCount];
}

unsigned TotalCount() {
  unsigned total = 0;
  // Injected failures are included, since a call is counted before it is decided.
  for (const unsigned count : TheState().counts) total += count;
  return total;
}

void Reset() {
  // Clears watching as well, without which the next arming would not put the hooks back in the
  // table.
  TheState() = State{};
  calls = kDefaults;
}

}  // namespace win::sys
