// The open files behind the desktop's file handles, shared by the file
// services: files.cpp opens and closes, file_io.cpp moves, reads and writes,
// file_handles.cpp keeps the table, the held writes and the locks.
#pragma once

#include <sys/types.h>

#include <string>

#include "win/win.h"

namespace win::detail {

// One open handle.
struct OpenHandle {
  int fd = -1;            // -1: the handle is not open
  bool writable = false;  // opened with write access
  bool locked = false;    // holds the whole-file lock (OF_SHARE_DENY_WRITE)
  dev_t device = 0;       // the file's identity, while locked
  ino_t inode = 0;
  std::string held;   // written by the caller, not yet passed to the file
  bool lost = false;  // held bytes that the file refused: _lclose fails
};

// The handle's entry, or null when the handle is not open.
OpenHandle* HandleOf(HFILE file);
// A new handle for an open descriptor.
HFILE AddHandle(const OpenHandle& handle);
// Takes the handle out of the table; its entry is returned for closing.
OpenHandle RemoveHandle(HFILE file);
// True when another open handle of this process holds the lock on the file.
bool LockedHere(dev_t device, ino_t inode);

// Writes all count bytes to fd, retrying after a signal and a short count.
// The bytes written (count), or -1.
long WriteFully(int fd, const void* buffer, size_t count);
// Passes the held bytes on to the file; a failure is kept as lost.
void PassOnHeld(OpenHandle& handle);
// The descriptor of an open handle with nothing held (passed on first), or
// -1 when the handle is not open.
int SettledDescriptorOf(HFILE file);

}  // namespace win::detail
