// The file services' system-call table, as the system's own calls.
#include "syscalls.h"

#include <sys/file.h>
#include <unistd.h>

namespace win::sys {
namespace {

// The C library's calls, with the table's fixed argument lists.
int Openat(int directory, const char* name, int flags, mode_t mode) {
  return ::openat(directory, name, flags, mode);
}
int Fcntl(int fd, int command, int argument) {
  return ::fcntl(fd, command, argument);
}

}  // namespace

const Calls kDefaults = {Openat,  ::read,      ::pread, ::write, ::pwrite,  ::pwritev2,
                         ::lseek, ::flock,     ::statx, ::fstat, ::fstatat, ::faccessat,
                         Fcntl,   ::ftruncate, ::fsync, ::close, ::fstatfs};
constinit Calls calls = {Openat,  ::read,      ::pread, ::write, ::pwrite,  ::pwritev2,
                         ::lseek, ::flock,     ::statx, ::fstat, ::fstatat, ::faccessat,
                         Fcntl,   ::ftruncate, ::fsync, ::close, ::fstatfs};

}  // namespace win::sys
