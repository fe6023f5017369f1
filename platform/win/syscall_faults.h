// Test hooks on the file services' system calls (win/syscalls.h): the n-th
// call of one system call fails with a chosen errno, once or from then on,
// or moves fewer bytes than it was asked to; or a chooser of the test's own
// decides every call. Production code never includes this header.
#pragma once

#include <cstddef>

namespace win::sys {

enum class Call {
  Openat,
  Read,
  Pread,
  Write,
  Pwrite,
  Pwritev2,
  Lseek,
  Flock,
  Statx,
  Fstat,
  Fstatat,
  Faccessat,
  Fcntl,
  Ftruncate,
  Fsync,
  Close,
  Fstatfs,
  kCount
};

// "openat", "read", ...
const char* NameOf(Call call);

// The n-th call of call from now (1: the next one) fails with error and
// does nothing else; sticky: that call and every later one.
void FailNth(Call call, unsigned n, int error, bool sticky = false);
// The n-th call of a read or write (Read, Pread, Write, Pwrite, Pwritev2)
// from now moves at most bytes bytes, and reports what it moved.
void ShortenNth(Call call, unsigned n, size_t bytes);

// Asked before every call while set: returns an errno to fail the call
// with, or 0 to make it; for a read or write it may lower *count, the bytes
// the call may move (0 for other calls).
using Chooser = int (*)(Call call, size_t* count, void* context);
void SetChooser(Chooser chooser, void* context);

// Counts the calls from now on, without failing any (arming a failure
// counts as well).
void Watch();
// Calls of call since the counting began.
unsigned CountOf(Call call);
unsigned TotalCount();

// The system's own calls back in every entry; nothing armed or counted.
void Reset();

}  // namespace win::sys
