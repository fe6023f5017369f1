// Desktop file services on POSIX, part one: OpenFile (with its existence
// probe, creation and whole-file lock) and _lclose. Reads,
// writes and seeks are in file_io.cpp, the handle table in file_handles.cpp.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "common/quoted.h"
#include "fault_table.h"
#include "file_table.h"
#include "syscalls.h"
#include "warning_sink.h"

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

// The directory that holds name: "." for a name without a slash.
std::string DirectoryOf(const char* name) {
  std::string path(name);
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  path.resize(slash == 0 ? 1 : slash);
  return path;
}

// The parent directory of name exists (used to tell a missing file from a
// missing path).
bool ParentExists(const char* name) {
  detail::FileFacts facts;
  return detail::FactsOfPath(DirectoryOf(name).c_str(), &facts) == 0 && S_ISDIR(facts.mode);
}

// Why the last open failed, for its warning: the POSIX error that became
// the desktop's, or a refusal of the file services' own.
int g_lastOpenErrno = 0;
const char* lastOpenRefusal = nullptr;

// What is refused because it is no regular file (a FIFO, socket, device or
// directory), whether the open itself or the look after it found it.
constexpr char kNoRegularFile[] = "it is not a regular file";

// A refusal of the file services' own, kept for the warning.
WORD Refused(WORD error, const char* why) {
  lastOpenRefusal = why;
  return error;
}

// The desktop's error code for an errno value: the one place where POSIX
// errors become the desktop's.
WORD DesktopErrorOf(int error, const char* name) {
  g_lastOpenErrno = error;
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
    case ENXIO:  // a FIFO without a reader, a socket, a device not there
    case ENODEV:
      return Refused(kErrorAccessDenied, kNoRegularFile);
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
      return kErrorInvalidName;
    default:
      return kErrorGeneral;
  }
}

// The styles the desktop's OpenFile has that these services give.
constexpr UINT kKnownStyles = 0x0003 | OF_SHARE_DENY_WRITE | OF_CREATE | OF_EXIST;

// The open(2) flags for an OpenFile style: the one place where the desktop's
// modes become POSIX's. -1 for an access mode the desktop does not define,
// or a style these services do not give.
int OpenFlagsOf(UINT style) {
  constexpr UINT kAccessMask = 0x0003;
  if ((style & ~kKnownStyles) != 0) return -1;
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
  // A file that exists is emptied only once it has been looked at.
  if (style & OF_CREATE) flags |= O_CREAT;
  return flags;
}

// A file that nobody may write is the desktop's read-only file: it cannot be
// opened for writing, by any user (the super-user included).
constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

bool IsReadOnly(const detail::FileFacts& facts) {
  return (facts.mode & kAnyWrite) == 0;
}

bool WantsWrite(int flags) {
  return (flags & O_ACCMODE) != O_RDONLY;
}

// open(2) of name, retried when a signal interrupts it. Non-blocking, so
// that a FIFO without a writer or reader, or a device that waits for a line,
// never holds the open up: what it opened is looked at before it is used.
int OpenRetried(const char* name, int flags) {
  int fd;
  do {
    fd = sys::calls.openat(AT_FDCWD, name, flags | O_CLOEXEC | detail::kOpenStatusFlags | O_NOCTTY,
                           kCreateMode);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// flock(2), retried when a signal interrupts it.
int FlockRetried(int fd, int operation) {
  int done;
  do {
    done = sys::calls.flock(fd, operation);
  } while (done != 0 && errno == EINTR);
  return done;
}

// A file system that keeps no locks (some network and user-space mounts).
bool LocksUnsupported(int error) {
  return error == ENOLCK || error == EOPNOTSUPP || error == ENOTSUP || error == EINVAL;
}

// Takes the whole-file lock without waiting: 0, with *locked telling
// whether a lock is held (a file system without locks opens unlocked), or
// kErrorSharingViolation when another handle, of this process or another,
// holds it.
WORD LockWhole(int fd, bool* locked) {
  *locked = false;
  if (FlockRetried(fd, LOCK_EX | LOCK_NB) == 0) {
    *locked = true;
    return 0;
  }
  if (errno == EWOULDBLOCK) return kErrorSharingViolation;
  return LocksUnsupported(errno) ? 0 : kErrorGeneral;
}

// Whether another handle holds the whole-file lock: a creation would empty
// a file that is being written. Takes no lock.
bool HeldByAnother(int fd) {
  if (FlockRetried(fd, LOCK_SH | LOCK_NB) != 0) return errno == EWOULDBLOCK;
  FlockRetried(fd, LOCK_UN);
  return false;
}

// The file systems whose files are the system's own state shown as files:
// a write to one is a command to the system (/proc/sys, a cgroup's limits,
// a process's name), not a line in a log. What a desktop file on one of
// them reads or writes is refused.
struct PseudoFileSystem {
  decltype(statfs::f_type) magic;
  const char* name;
};
// Two that the system's header does not name.
constexpr unsigned kConfigFsMagic = 0x62656570;
constexpr unsigned kFuseControlMagic = 0x65735543;
constexpr PseudoFileSystem kPseudoFileSystems[] = {
    {PROC_SUPER_MAGIC, "proc"},        {SYSFS_MAGIC, "sysfs"},
    {DEBUGFS_MAGIC, "debugfs"},        {TRACEFS_MAGIC, "tracefs"},
    {SECURITYFS_MAGIC, "securityfs"},  {CGROUP_SUPER_MAGIC, "cgroup"},
    {CGROUP2_SUPER_MAGIC, "cgroup2"},  {BPF_FS_MAGIC, "bpf"},
    {PSTOREFS_MAGIC, "pstore"},        {EFIVARFS_MAGIC, "efivarfs"},
    {kConfigFsMagic, "configfs"},      {SELINUX_MAGIC, "selinuxfs"},
    {SMACK_MAGIC, "smackfs"},          {BINFMTFS_MAGIC, "binfmt_misc"},
    {kFuseControlMagic, "fusectl"},    {NSFS_MAGIC, "nsfs"},
};

// The pseudo file system that the open file lies on, or null. Each of them
// has a device number of the anonymous kind (major 0), which disk file
// systems have not: only a file on such a device is asked about (one more
// call), and the last such device found to be no pseudo one (a tmpfs, an
// overlay) is not asked about again.
const char* PseudoFileSystemOf(int fd, const detail::FileFacts& facts) {
  static dev_t lastPlainDevice = 0;
  static bool plainKnown = false;
  if (major(facts.device) != 0) return nullptr;
  if (plainKnown && facts.device == lastPlainDevice) return nullptr;
  struct statfs info {};
  if (sys::calls.fstatfs(fd, &info) != 0) return nullptr;
  for (const PseudoFileSystem& pseudo : kPseudoFileSystems) {
    if (info.f_type == pseudo.magic) return pseudo.name;
  }
  lastPlainDevice = facts.device;
  plainKnown = true;
  return nullptr;
}

// The reason a file on a pseudo file system is refused, for its warning.
const char* PseudoRefusal(const char* system) {
  static std::string reason;
  reason = std::string("it is on the ") + system + " pseudo file system, not a file";
  return reason.c_str();
}

// Why an open file may not be used as asked: 0, or the desktop's error
// code. *facts is what was found.
[[gnu::always_inline]] inline WORD RefusalOf(int fd, const char* name, bool write, bool locked,
                                             UINT style, detail::FileFacts* facts) {
  if (detail::FactsOf(fd, facts) != 0) return DesktopErrorOf(errno, name);
  // In the words an open for writing gives (EISDIR), whatever was asked.
  if (S_ISDIR(facts->mode)) return Refused(kErrorAccessDenied, std::strerror(EISDIR));
  if (!S_ISREG(facts->mode)) return Refused(kErrorAccessDenied, kNoRegularFile);
  if (write && IsReadOnly(*facts)) return Refused(kErrorAccessDenied, "it is read-only");
  if (write) {
    if (const char* system = PseudoFileSystemOf(fd, *facts)) {
      return Refused(kErrorAccessDenied, PseudoRefusal(system));
    }
  }
  // A creation would empty a file that another handle is writing.
  if (!locked && (style & OF_CREATE) && facts->size > 0 && HeldByAnother(fd)) {
    return Refused(kErrorSharingViolation, "another handle is writing it");
  }
  return 0;
}

// A write past the file-size limit (RLIMIT_FSIZE) is refused like any other
// refused write (EFBIG), rather than ending the process with SIGXFSZ in the
// middle of an entry: the desktop stops no program over a file it writes.
// Set once, at the first open for writing, and only while the signal has
// its default action (a program that handles it keeps its handling).
void RefuseWritesPastTheSizeLimit() {
  static bool settled = false;
  if (settled) return;
  settled = true;
  struct sigaction current {};
  if (::sigaction(SIGXFSZ, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, nullptr);
}

// Opens the file for OpenFile into handle: opened without blocking, then
// refused unless it is a regular file (a directory, FIFO, socket or device
// is no desktop file), and unless it may be written when write access is
// asked (a read-only file, the super-user included). The lock is taken
// before the file is measured, so that what is measured holds while it is
// kept; a creation empties the file only once nobody else holds it.
// 0, or the desktop's error code.
// (Inline in both its callers: a frame between them and the system calls
// costs a mispredicted return after each call.)
// speed: comma_record_vs_same_calls_floor
[[gnu::always_inline]] inline WORD OpenDescriptor(const char* name, int flags, UINT style,
                                                  detail::OpenHandle* handle) {
  const bool write = WantsWrite(flags);
  if (write) RefuseWritesPastTheSizeLimit();
  // A descriptor for writing appends every write (a plain write then
  // appends in one call) until a write elsewhere is asked for.
  const int fd = OpenRetried(name, write ? flags | O_APPEND : flags);
  if (fd < 0) return DesktopErrorOf(errno, name);
  // The lock comes first: the length measured after it holds while it is
  // kept. (Locking what then turns out to be no file does no harm.)
  bool locked = false;
  detail::FileFacts facts;
  WORD error = (style & OF_SHARE_DENY_WRITE) ? LockWhole(fd, &locked) : 0;
  if (error == 0) error = RefusalOf(fd, name, write, locked, style, &facts);
  if (error == 0 && (style & OF_CREATE) && facts.size > 0) {
    if (sys::calls.ftruncate(fd, 0) != 0) {
      error = DesktopErrorOf(errno, name);
    } else {
      facts.size = 0;
    }
  }
  if (error != 0) {
    sys::calls.close(fd);
    return error;
  }
  handle->fd = fd;
  handle->writable = write;
  handle->appendFlag = write;
  handle->readable = (flags & O_ACCMODE) != O_WRONLY;
  handle->locked = locked;
  handle->device = facts.device;
  handle->inode = facts.inode;
  handle->born = facts.born;
  handle->lengthKnown = locked;
  handle->length = facts.size;
  // A file that may have just been created is only durable once the
  // directory's entry for it is.
  if (detail::g_durableWrites && (flags & O_CREAT) && facts.size == 0) {
    handle->syncDirectory = DirectoryOf(name);
  }
  return 0;
}

// Syncs a directory (its entries) to the disk. false only when the sync
// itself fails; a directory that cannot be opened for it is left as it is.
bool SyncDirectory(const std::string& directory) {
  const int fd = OpenRetried(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return true;
  const bool synced = sys::calls.fsync(fd) == 0;
  sys::calls.close(fd);
  return synced;
}

// The existence probe: what opening the file for reading would answer,
// found without opening it (so that a pipe or device is never started).
// 0, or the desktop's error code.
WORD ProbeFile(const char* name) {
  detail::FileFacts facts;
  if (detail::FactsOfPath(name, &facts) != 0) return DesktopErrorOf(errno, name);
  if (!S_ISREG(facts.mode)) return kErrorAccessDenied;
  // The super-user may read every file.
  if (!IsSuperUser() && sys::calls.faccessat(AT_FDCWD, name, R_OK, AT_EACCESS) != 0) {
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

// Tells the warning sink why an open (not a probe) failed, for writing or
// for reading.
void WarnOpenFailed(const char* name, bool writing, WORD error) {
  const std::string purpose = writing ? " for writing" : " for reading";
  if (name == nullptr || *name == '\0') {
    detail::Warn("cannot open a file without a name" + purpose);
    return;
  }
  std::string why;
  if (lastOpenRefusal != nullptr) {
    why = lastOpenRefusal;
  } else if (g_lastOpenErrno != 0) {
    why = std::strerror(g_lastOpenErrno);
  } else if (error == kErrorSharingViolation) {
    why = "another handle holds its lock";
  } else {
    why = "it failed";
  }
  detail::Warn("cannot open " + ascii::Quoted(name) + purpose + ": " + why);
}

}  // namespace

// Opens, creates or probes a file; reOpen is required (a null one is
// refused with HFILE_ERROR, as the desktop refuses it) and is filled on
// success and failure alike. OF_EXIST answers whether the file could be
// opened for reading: the result is then 0, a non-negative value that is no
// open handle. OF_CREATE empties a file that exists. OF_SHARE_DENY_WRITE
// takes the whole-file lock or fails at once with kErrorSharingViolation
// when another handle, in any process, holds it; so does OF_CREATE of a
// file that another handle holds locked. Only regular files open: a
// directory, FIFO, socket or device is refused with kErrorAccessDenied,
// without blocking. A style the desktop does not have, or an injected
// failure, reports kErrorGeneral.
HFILE OpenFile(const char* fileName, OFSTRUCT* reOpen, UINT style) {
  g_lastOpenErrno = 0;
  lastOpenRefusal = nullptr;
  WORD error = kErrorGeneral;
  const int flags = OpenFlagsOf(style);
  detail::OpenHandle handle;
  if (reOpen == nullptr) return HFILE_ERROR;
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
  error = OpenDescriptor(fileName, flags, style, &handle);
  if (error != 0) goto fail;
  FillOfStruct(reOpen, fileName, 0);
  return detail::AddHandle(std::move(handle));

fail:
  FillOfStruct(reOpen, fileName, error);
  // An open that creates or only writes is told as one for writing; one for
  // update of a file that exists (OF_READWRITE, as a message table is opened)
  // as one for reading, what it is for.
  if (!(style & OF_EXIST) && detail::Watched()) {
    const bool writing = (style & OF_CREATE) != 0 || flags == O_WRONLY;
    WarnOpenFailed(fileName, writing, error);
  }
  return HFILE_ERROR;
}

// Passes the held writes on (and, while durable writes are asked for,
// syncs a file this handle wrote to the disk, and the directory's entry
// for a file that was empty at the open), then closes the handle,
// which also gives up its lock: the sync comes first, so that the next
// holder of the lock finds the entry on the disk. The handle is released
// whatever happens, an injected failure included (close(2) releases the
// descriptor even when it reports an error, and it is never retried).
// HFILE_ERROR for a handle that is not open, held writes that the file
// refused, a sync that failed, or a close that reports an error.
HFILE _lclose(HFILE file) {
  const bool injected = detail::Fails(fault::Service::Close);
  detail::OpenHandle* handle = detail::HandleOf(file);
  if (handle == nullptr) return HFILE_ERROR;
  detail::PassOn(*handle);
  bool failed = handle->lost;
  if (handle->written && detail::g_durableWrites) {
    if (sys::calls.fsync(handle->fd) != 0) failed = true;
    if (!failed && !handle->syncDirectory.empty() && !SyncDirectory(handle->syncDirectory)) {
      failed = true;
    }
  }
  const int closed = sys::calls.close(detail::RemoveHandle(file));
  if (injected || failed || (closed != 0 && errno != EINTR)) return HFILE_ERROR;
  return 0;
}

namespace {
// In the static thread-local block (the library is loaded with the program,
// or carried by it): reached without a call into the loader.
[[gnu::tls_model("initial-exec")]] thread_local DWORD g_lastError = 0;

// The open(2) flags and OpenFile style that a CreateFile asks for; false
// for what these services do not give.
bool CreateFlagsOf(DWORD access, DWORD share, DWORD creation, DWORD flags, int* openFlags,
                   UINT* style) {
  constexpr DWORD kReadWrite = GENERIC_READ | GENERIC_WRITE;
  constexpr DWORD kShareBoth = FILE_SHARE_READ | FILE_SHARE_WRITE;
  if (access == 0 || (access & ~kReadWrite) != 0) return false;
  if (share != FILE_SHARE_READ && share != kShareBoth) return false;
  if (creation != OPEN_EXISTING && creation != OPEN_ALWAYS) return false;
  if (flags != 0 && flags != FILE_ATTRIBUTE_NORMAL) return false;
  *openFlags = access == kReadWrite ? O_RDWR : access == GENERIC_WRITE ? O_WRONLY : O_RDONLY;
  if (creation == OPEN_ALWAYS) *openFlags |= O_CREAT;
  *style = share == FILE_SHARE_READ ? OF_SHARE_DENY_WRITE : 0;
  return true;
}
// A failed CreateFile that its caller may try again in another way, and
// so is not warned of: a sharing violation (the desktop's "try again";
// whoever gives up says so), and a file that may be written but not read,
// asked for both (the caller may ask for writing alone).
bool CallerMayRetry(const char* name, int openFlags) {
  if (g_lastError == kErrorSharingViolation) return true;
  return g_lastError == kErrorAccessDenied && g_lastOpenErrno == EACCES &&
         (openFlags & O_ACCMODE) == O_RDWR &&
         sys::calls.faccessat(AT_FDCWD, name, W_OK, AT_EACCESS) == 0;
}

}  // namespace

// Opens a regular file that exists, content in place, or (OPEN_ALWAYS)
// creates it, in one step: open(2) with O_CREAT and never O_TRUNC. Sharing
// only for reading takes the whole-file lock, as OF_SHARE_DENY_WRITE does.
// An injected failure (the Open switch) reports kErrorGeneral. A failed
// open is told to the warning sink, except where the caller may try again
// (a sharing violation; a file that may be written but not read, asked for
// reading and writing).
HANDLE CreateFile(const char* fileName, DWORD access, DWORD share, void* security, DWORD creation,
                  DWORD flags, HANDLE templateFile) {
  int openFlags = 0;
  UINT style = 0;
  detail::OpenHandle handle;
  g_lastOpenErrno = 0;
  lastOpenRefusal = nullptr;
  if (detail::Fails(fault::Service::Open)) {
    g_lastError = kErrorGeneral;
  } else if (security != nullptr || templateFile != nullptr ||
             !CreateFlagsOf(access, share, creation, flags, &openFlags, &style)) {
    g_lastError = kErrorInvalidParameter;
  } else if (fileName == nullptr || *fileName == '\0') {
    g_lastError = fileName ? kErrorPathNotFound : kErrorInvalidName;
  } else {
    g_lastError = OpenDescriptor(fileName, openFlags, style, &handle);
  }
  if (g_lastError != 0) {
    if (detail::Watched() && !CallerMayRetry(fileName, openFlags)) {
      WarnOpenFailed(fileName, openFlags >= 0 && WantsWrite(openFlags),
                     static_cast<WORD>(g_lastError));
    }
    return INVALID_HANDLE_VALUE;
  }
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(detail::AddHandle(std::move(handle))));
}

DWORD GetLastError() {
  return g_lastError;
}

void SetDurableWrites(bool durable) {
  detail::g_durableWrites = durable;
}

}  // namespace win
