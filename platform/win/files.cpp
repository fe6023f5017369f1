// Desktop file services on POSIX, part one: OpenFile (with its existence
// probe, creation and whole-file lock), _lclose and _filelength. Reads,
// writes and seeks are in file_io.cpp, the handle table in file_handles.cpp.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "fault_table.h"
#include "file_table.h"

namespace win {
namespace {

// What an OF_EXIST probe returns: a non-negative value that is no handle.
constexpr HFILE kProbeResult = 0;
constexpr mode_t kCreateMode = 0666;  // narrowed by the process's umask
constexpr uid_t kSuperUser = 0;

// The process runs as the super-user, who may read every file and open
// read-only ones for writing (asked once).
bool IsSuperUser() {
  static const bool superUser = ::geteuid() == kSuperUser;
  return superUser;
}

// The parent directory of name exists (used to tell a missing file from a
// missing path).
bool ParentExists(const char* name) {
  std::string path(name);
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  path.resize(slash == 0 ? 1 : slash);
  detail::FileFacts facts;
  return detail::FactsOfPath(path.c_str(), &facts) == 0 && S_ISDIR(facts.mode);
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
  if (style & OF_CREATE) flags |= (style & OF_CREATE_KEEP) ? O_CREAT : O_CREAT | O_TRUNC;
  return flags | O_CLOEXEC;
}

// A file that nobody may write is the desktop's read-only file: it cannot be
// opened for writing, by any user (the super-user included).
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

bool IsReadOnly(const detail::FileFacts& facts) {
  return S_ISREG(facts.mode) && (facts.mode & kAnyWrite) == 0;
}

bool IsReadOnlyFile(const char* name) {
  detail::FileFacts facts;
  return detail::FactsOfPath(name, &facts) == 0 && IsReadOnly(facts);
}

bool WantsWrite(int flags) {
  return (flags & O_ACCMODE) != O_RDONLY;
}

// open(2), retried when a signal interrupts it.
int OpenRetried(const char* name, int flags) {
  int fd;
  do {
    fd = ::open(name, flags | O_CLOEXEC, kCreateMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// A creation that keeps an existing file: opens it when it exists, else
// creates it, and tries again when another process created it in between.
// *created tells which.
int OpenOrCreate(const char* name, int flags, bool* created) {
  for (;;) {
    const int fd = OpenRetried(name, flags & ~O_CREAT);
    if (fd >= 0 || errno != ENOENT) return fd;
    const int made = OpenRetried(name, flags | O_CREAT | O_EXCL);
    if (made >= 0) *created = true;
    if (made >= 0 || errno != EEXIST) return made;
  }
}

// Takes the whole-file lock, waiting for another process that holds it. 0,
// or the desktop's error code: a lock this process holds through another
// handle would never be given up, so that open is refused.
WORD LockWhole(int fd) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked == 0) return 0;
  if (errno != EWOULDBLOCK) return kErrorGeneral;
  detail::FileFacts facts;
  if (detail::FactsOf(fd, &facts) != 0) return kErrorGeneral;
  if (detail::LockedHere(facts.device, facts.inode)) return kErrorSharingViolation;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  return locked == 0 ? 0 : kErrorGeneral;
}

// Opens the file for OpenFile into handle, locked when asked (the lock is
// taken first, so that what is measured then holds while it is kept). A
// directory is refused as the desktop refuses it, whatever the access, and
// so is a read-only file opened for writing (the super-user included).
// -1 with *error set on failure.
int OpenDescriptor(const char* name, int flags, UINT style, detail::OpenHandle* handle,
                   WORD* error) {
  const bool write = WantsWrite(flags);
  // An emptying open would do its damage before the file could be examined.
  if (write && (flags & O_TRUNC) && IsReadOnlyFile(name)) {
    *error = DesktopErrorOf(EACCES, name);
    return -1;
  }
  bool created = false;
  const int fd = (flags & O_CREAT) && !(flags & O_TRUNC) ? OpenOrCreate(name, flags, &created)
                                                         : OpenRetried(name, flags);
  if (fd < 0) {
    *error = DesktopErrorOf(errno, name);
    return -1;
  }
  const bool locked = (style & OF_SHARE_DENY_WRITE) != 0;
  if (locked) {
    *error = LockWhole(fd);
    if (*error != 0) {
      ::close(fd);
      return -1;
    }
  }
  // The kernel refuses a directory opened for writing, and others than the
  // super-user a read-only file; what is left is looked at here.
  const bool examine = !write || locked || (!created && IsSuperUser());
  if (examine) {
    detail::FileFacts facts;
    int refused = 0;
    if (detail::FactsOf(fd, &facts) != 0) {
      refused = errno;
    } else if (S_ISDIR(facts.mode)) {
      refused = EISDIR;
    } else if (write && !created && !(flags & O_TRUNC) && IsReadOnly(facts)) {
      refused = EACCES;
    }
    if (refused != 0) {
      ::close(fd);
      *error = DesktopErrorOf(refused, name);
      return -1;
    }
    handle->positioned = S_ISREG(facts.mode);
    handle->device = facts.device;
    handle->inode = facts.inode;
    handle->lengthKnown = locked && handle->positioned;
    handle->length = facts.size;
  }
  handle->fd = fd;
  handle->writable = write;
  handle->locked = locked;
  return fd;
}

// The existence probe: what opening the file for reading would answer,
// found without opening it (so that a pipe or device is never started).
// 0, or the desktop's error code.
WORD ProbeFile(const char* name) {
  detail::FileFacts facts;
  if (detail::FactsOfPath(name, &facts) != 0) return DesktopErrorOf(errno, name);
  if (S_ISDIR(facts.mode)) return kErrorAccessDenied;
  // The super-user may read every file.
  if (!IsSuperUser() && ::faccessat(AT_FDCWD, name, R_OK, AT_EACCESS) != 0) {
    return DesktopErrorOf(errno, name);
  }
  return 0;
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

/******************************************************************
 *  OpenFile
 *
 * Opens, creates or probes a file. OF_EXIST answers whether the file could
 * be opened for reading: the result is then 0, a non-negative value that is
 * no open handle. OF_SHARE_DENY_WRITE waits for the whole-file lock. An
 * injected failure reports kErrorGeneral. The OFSTRUCT, when given, is
 * filled on success and failure alike.
 */
HFILE OpenFile(const char* fileName, OFSTRUCT* reOpen, UINT style) {
  WORD error = kErrorGeneral;
  HFILE result = HFILE_ERROR;
  const int flags = OpenFlagsOf(style);
  detail::OpenHandle handle;
  if (detail::Fails(fault::Service::Open)) goto fail;
  if (fileName == nullptr || *fileName == '\0') {
    error = fileName ? kErrorFileNotFound : kErrorInvalidName;
    goto fail;
  }
  if (flags < 0) goto fail;
  if (style & OF_EXIST) {
    error = ProbeFile(fileName);
    if (error != 0) goto fail;
    FillOfStruct(reOpen, fileName, 0);
    return kProbeResult;
  }
  if (OpenDescriptor(fileName, flags, style, &handle, &error) < 0) goto fail;
  result = detail::AddHandle(std::move(handle));
  FillOfStruct(reOpen, fileName, 0);
  return result;

fail:
  FillOfStruct(reOpen, fileName, error);
  return HFILE_ERROR;
}

/******************************************************************
 *  _lclose
 *
 * Passes the held writes on, then closes the handle (which also gives up
 * its lock). The handle is released whatever happens, an injected failure
 * included (close(2) releases the descriptor even when it reports an error,
 * and it is never retried). HFILE_ERROR for a handle that is not open, held
 * writes that the file refused, or a close that reports an error.
 */
HFILE _lclose(HFILE file) {
  const bool injected = detail::Fails(fault::Service::Close);
  detail::OpenHandle* handle = detail::HandleOf(file);
  if (handle == nullptr) return HFILE_ERROR;
  detail::PassOnHeld(*handle);
  const detail::OpenHandle closing = detail::RemoveHandle(file);
  const int closed = ::close(closing.fd);
  if (injected || closing.lost || (closed != 0 && errno != EINTR)) return HFILE_ERROR;
  return 0;
}

/******************************************************************
 *  _filelength
 *
 * The length of an open file in bytes, held writes included: for a locked
 * file the length measured under the lock and grown by this handle's
 * writes, else measured now; -1 for a handle that is not open or a
 * length that cannot be determined.
 */
long _filelength(HFILE file) {
  if (detail::Fails(fault::Service::FileLength)) return -1;
  detail::OpenHandle* handle = detail::HandleOf(file);
  if (handle == nullptr) return -1;
  detail::PassOnHeld(*handle);
  return static_cast<long>(detail::LengthOf(*handle));
}

}  // namespace win
