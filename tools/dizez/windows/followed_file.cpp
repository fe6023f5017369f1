// The followed log on Windows. The desktop's C library opens a file so that
// nobody may rename or remove it while it is open, and numbers no file (its
// inode is 0): the log is opened here sharing reading, writing and
// deletion, so that a writer may append and a user may rotate it by
// rename while no writer holds it; it is read through the desktop's own
// reads (the C library's read answers nothing more once it met the end,
// until the position is moved); and a file is the volume's serial number
// and the file's index that the desktop gives an open handle.
#include "followed_file.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "errno_of.h"

namespace dizez::tool {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::optional<FileIdentity> IdentityOfHandle(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

}  // namespace

int OpenFollowed(const char* name) {
  const HANDLE file = CreateFileA(name, GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_RDONLY | _O_BINARY);
  if (fd < 0) CloseHandle(file);
  return fd;
}

long ReadFollowed(int fd, void* buffer, size_t size) {
  const intptr_t file = _get_osfhandle(fd);
  if (file == -1) {
    errno = EBADF;
    return -1;
  }
  constexpr size_t kLargestRead = 1 << 30;
  DWORD got = 0;
  if (!ReadFile(reinterpret_cast<HANDLE>(file), buffer,
                static_cast<DWORD>(size < kLargestRead ? size : kLargestRead), &got, nullptr)) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  return static_cast<long>(got);
}

std::optional<FileIdentity> IdentityOf(int fd) {
  const intptr_t file = _get_osfhandle(fd);
  if (file == -1) return std::nullopt;
  return IdentityOfHandle(reinterpret_cast<HANDLE>(file));
}

// Looked at through a handle that asks for no access and shares all (a
// directory too), so that it stands in nobody's way.
std::optional<FileIdentity> IdentityOfName(const char* name) {
  const HANDLE file = CreateFileA(name, 0, kShareAll, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOfHandle(file);
  CloseHandle(file);
  return identity;
}

}  // namespace dizez::tool
