// Desktop file services on POSIX, part one: the handle table, OpenFile,
// _lclose and _filelength. Reads, writes and seeks are in file_io.cpp.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "fault_table.h"
#include "file_table.h"

namespace win {
namespace {

// Handles are indexes into this table; 0 is never an open handle (it is what
// an OF_EXIST probe returns), so every live handle is positive.
constexpr HFILE kProbeResult = 0;
constexpr HFILE kFirstHandle = 1;
constexpr int kNoDescriptor = -1;
constexpr mode_t kCreateMode = 0666;  // narrowed by the process's umask

std::vector<int>& Descriptors() {
  static std::vector<int> table(kFirstHandle, kNoDescriptor);
  return table;
}

HFILE AddHandle(int fd) {
  std::vector<int>& table = Descriptors();
  for (size_t i = kFirstHandle; i < table.size(); ++i) {
    if (table[i] == kNoDescriptor) {
      table[i] = fd;
      return static_cast<HFILE>(i);
    }
  }
  table.push_back(fd);
  return static_cast<HFILE>(table.size() - 1);
}

// The parent directory of name exists (used to tell a missing file from a
// missing path).
bool ParentExists(const char* name) {
  std::string path(name);
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  path.resize(slash == 0 ? 1 : slash);
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The desktop's error code for an errno value: the one place where POSIX
// errors become the desktop's.
WORD DesktopErrorOf(int error, const char* name) {
  switch (error) {
    case ENOENT:
      return ParentExists(name) ? kErrorFileNotFound : kErrorPathNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return kErrorAccessDenied;
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
      return kErrorInvalidName;
    default:
      return kErrorGeneral;
  }
}

// The open(2) flags for an OpenFile style: the one place where the desktop's
// modes become POSIX's. -1 for an access mode the desktop does not define.
int OpenFlagsOf(UINT style) {
  constexpr UINT kAccessMask = 0x0003;
  if (style & OF_EXIST) return O_RDONLY;
  int flags = 0;
  switch (style & kAccessMask) {
    case OF_READ:
      // A created file is always writable.
      flags = (style & OF_CREATE) ? O_RDWR : O_RDONLY;
      break;
    case OF_WRITE:
      flags = O_WRONLY;
      break;
    case OF_READWRITE:
      flags = O_RDWR;
      break;
    default:
      return -1;
  }
  if (style & OF_CREATE) flags |= O_CREAT | O_TRUNC;
  return flags | O_CLOEXEC;
}

// A file that nobody may write is the desktop's read-only file: it cannot be
// opened for writing, by any user (the super-user included).
bool IsReadOnlyFile(const char* name) {
  constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;
  struct stat info {};
  return ::stat(name, &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & kAnyWrite) == 0;
}

// open(2), retried when a signal interrupts it; a directory is refused as
// the desktop refuses it, whatever the access.
int OpenDescriptor(const char* name, int flags) {
  if ((flags & O_ACCMODE) != O_RDONLY && IsReadOnlyFile(name)) {
    errno = EACCES;
    return -1;
  }
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC, kCreateMode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  return fd;
}

void FillOfStruct(OFSTRUCT* reOpen, const char* name, WORD error) {
  if (reOpen == nullptr) return;
  reOpen->cBytes = static_cast<BYTE>(sizeof(OFSTRUCT));
  reOpen->fFixedDisk = 1;
  reOpen->nErrCode = error;
  const size_t length = name ? ::strnlen(name, sizeof reOpen->szPathName - 1) : 0;
  if (length) std::memcpy(reOpen->szPathName, name, length);
  reOpen->szPathName[length] = '\0';
}

}  // namespace

namespace detail {

int DescriptorOf(HFILE file) {
  const std::vector<int>& table = Descriptors();
  if (file < kFirstHandle || static_cast<size_t>(file) >= table.size()) return kNoDescriptor;
  return table[static_cast<size_t>(file)];
}

}  // namespace detail

/******************************************************************
 *  OpenFile
 *
 * Opens, creates or probes a file. OF_EXIST opens for reading and closes
 * again: the result is then 0, a non-negative value that is no open handle.
 * An injected failure reports kErrorGeneral. The OFSTRUCT, when given, is
 * filled on success and failure alike.
 */
HFILE OpenFile(const char* fileName, OFSTRUCT* reOpen, UINT style) {
  WORD error = kErrorGeneral;
  HFILE result = HFILE_ERROR;
  const int flags = OpenFlagsOf(style);
  int fd = -1;
  if (detail::Fails(fault::Service::Open)) goto fail;
  if (fileName == nullptr || *fileName == '\0') {
    error = fileName ? kErrorFileNotFound : kErrorInvalidName;
    goto fail;
  }
  if (flags < 0) goto fail;
  fd = OpenDescriptor(fileName, flags);
  if (fd < 0) {
    error = DesktopErrorOf(errno, fileName);
    goto fail;
  }
  if (style & OF_EXIST) {
    // A probe that cannot close again still found the file.
    ::close(fd);
    result = kProbeResult;
  } else {
    result = AddHandle(fd);
  }
  FillOfStruct(reOpen, fileName, 0);
  return result;

fail:
  FillOfStruct(reOpen, fileName, error);
  return HFILE_ERROR;
}

/******************************************************************
 *  _lclose
 *
 * Closes the handle. The handle is released whatever happens, an injected
 * failure included (close(2) releases the descriptor even when it reports an
 * error, and it is never retried). HFILE_ERROR for a handle that is not open
 * or a close that reports an error.
 */
HFILE _lclose(HFILE file) {
  const bool injected = detail::Fails(fault::Service::Close);
  const int fd = detail::DescriptorOf(file);
  if (fd == kNoDescriptor) return HFILE_ERROR;
  Descriptors()[static_cast<size_t>(file)] = kNoDescriptor;
  const int closed = ::close(fd);
  if (injected || (closed != 0 && errno != EINTR)) return HFILE_ERROR;
  return 0;
}

/******************************************************************
 *  _filelength
 *
 * The length of an open file in bytes, by fstat; -1 for a handle that is not
 * open or a length that cannot be determined.
 */
long _filelength(HFILE file) {
  struct stat info {};
  if (detail::Fails(fault::Service::FileLength)) return -1;
  const int fd = detail::DescriptorOf(file);
  if (fd == kNoDescriptor || ::fstat(fd, &info) != 0) return -1;
  return static_cast<long>(info.st_size);
}

namespace diag {

size_t OpenFiles() {
  size_t count = 0;
  for (int fd : Descriptors()) count += fd != kNoDescriptor;
  return count;
}

}  // namespace diag
}  // namespace win
