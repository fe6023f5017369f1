// The file calls of <unistd.h> that the desktop's C library lacks, over the
// desktop's own file services (posix/unistd.h).
#include <fcntl.h>
#include <io.h>
#include <unistd.h>
#include <windows.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "errno_of.h"

namespace {

HANDLE HandleOf(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

using dizez::tool::ErrnoOf;

}  // namespace

int fsync(int fd) {
  if (FlushFileBuffers(HandleOf(fd))) return 0;
  errno = ErrnoOf(GetLastError());
  return -1;
}

// Only the owner's write bit of MODE counts: 0644 clears read-only, 0444 sets it. The current
// attributes are read first so that the others are kept.
int fchmod(int fd, mode_t mode) {
  FILE_BASIC_INFO info{};
  if (!GetFileInformationByHandleEx(HandleOf(fd), FileBasicInfo, &info, sizeof info)) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  const DWORD before = info.FileAttributes;
  if ((mode & S_IWUSR) != 0) {
    info.FileAttributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  } else {
    info.FileAttributes |= FILE_ATTRIBUTE_READONLY;
  }
  if (info.FileAttributes == before) return 0;
  // Zero in this field tells Windows to leave the attributes as they are, so a file whose only
  // attribute was read-only would stay read-only without this.
  if (info.FileAttributes == 0) info.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (SetFileInformationByHandle(HandleOf(fd), FileBasicInfo, &info, sizeof info)) return 0;
  errno = ErrnoOf(GetLastError());
  return -1;
}

int mkostemp(char* name_template, int flags) {
  constexpr size_t kTail = 6;
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  const size_t length = std::strlen(name_template);
  if (length < kTail || std::strcmp(name_template + length - kTail, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  char* tail = name_template + length - kTail;
  // The process id gives two processes that start in the same tick different seeds.
  unsigned long long seed = GetTickCount64() ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 20);
  for (int attempt = 0; attempt < 1000; ++attempt) {
    for (size_t i = 0; i < kTail; ++i) {
      seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
      // Takes high bits, as the low ones of such a generator repeat quickly; sizeof counts the
      // closing null, hence the minus 1.
      tail[i] = kLetters[(seed >> 33) % (sizeof kLetters - 1)];
    }
    const int fd = _open(name_template, _O_CREAT | _O_EXCL | _O_RDWR | flags, _S_IREAD | _S_IWRITE);
    // Only a name already taken, which _O_EXCL reports as EEXIST, is worth another try; seed runs
    // on, so the next round draws new letters.
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

char* realpath(const char* path, char* resolved) {
  char* full = _fullpath(resolved, path, resolved != nullptr ? _MAX_PATH : 0);
  if (full == nullptr) return nullptr;
  // _fullpath works on the text alone, so a missing file shows up only here.
  if (GetFileAttributesA(full) == INVALID_FILE_ATTRIBUTES) {
    errno = ErrnoOf(GetLastError());
    // A buffer the caller gave stays the caller's; only one that _fullpath allocated is freed.
    if (resolved == nullptr) std::free(full);
    return nullptr;
  }
  return full;
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  OVERLAPPED at{};
  const unsigned long long where = static_cast<unsigned long long>(offset);
  at.Offset = static_cast<DWORD>(where & 0xffffffffu);
  at.OffsetHigh = static_cast<DWORD>(where >> 32);
  DWORD got = 0;
  // ReadFile counts in 32 bits, so a larger request comes back short.
  const DWORD wanted = size > 0x7fffffff ? 0x7fffffff : static_cast<DWORD>(size);
  if (ReadFile(HandleOf(fd), buffer, wanted, &got, &at)) return static_cast<ssize_t>(got);
  const DWORD error = GetLastError();
  // With the offset given in OVERLAPPED, a read at or past the end fails this way; POSIX callers
  // expect 0.
  if (error == ERROR_HANDLE_EOF) return 0;
  errno = ErrnoOf(error);
  return -1;
}

int dizez_posix_rename(const char* from, const char* to) {
  if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return 0;
  errno = ErrnoOf(GetLastError());
  return -1;
}

ssize_t readlink(const char*, char*, size_t) {
  errno = EINVAL;
  return -1;
}
