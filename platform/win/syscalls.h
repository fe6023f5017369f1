// The system calls of the file services, through one table of named entries:
// the calls in use now, and the defaults they start as. Every open, read,
// write, seek, lock, look, cut, sync and close of a desktop file goes through
// here and nowhere else, so that a test (win/syscall_faults.h) can put its
// own function in an entry and make one call fail, or write less, on the
// n-th time it is made.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <sys/uio.h>

namespace win::sys {

struct Calls {
  int (*openat)(int directory, const char* name, int flags, mode_t mode);
  ssize_t (*read)(int fd, void* buffer, size_t count);
  ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
  ssize_t (*write)(int fd, const void* buffer, size_t count);
  ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
  // pwritev2(2): with RWF_APPEND, one write at the end as it is then.
  ssize_t (*pwritev2)(int fd, const struct iovec* pieces, int count, off_t offset, int flags);
  off_t (*lseek)(int fd, off_t offset, int origin);
  int (*flock)(int fd, int operation);
  int (*statx)(int directory, const char* name, int flags, unsigned mask, struct statx* info);
  int (*fstat)(int fd, struct stat* info);
  int (*fstatat)(int directory, const char* name, struct stat* info, int flags);
  int (*faccessat)(int directory, const char* name, int mode, int flags);
  int (*fcntl)(int fd, int command, int argument);
  int (*ftruncate)(int fd, off_t length);
  int (*fsync)(int fd);
  int (*close)(int fd);
  int (*fstatfs)(int fd, struct statfs* info);
};

// The calls in use. Only tests change them (one entry at a time), and put
// kDefaults back when done.
extern constinit Calls calls;
// The system's own calls.
extern const Calls kDefaults;

}  // namespace win::sys
