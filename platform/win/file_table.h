// The open files behind the desktop's file handles, shared by the file
// services: files.cpp opens and closes, file_io.cpp moves, reads and writes,
// file_handles.cpp keeps the table, the held writes and the locks.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstring>
#include <memory>
#include <vector>

#include "win/desktop.h"

namespace win::detail {

// Copies count bytes in place, without a call, in overlapping words: most
// writes are a few bytes (a quote, a comma, a line end, a short text). No
// byte outside the two ranges is read or written.
inline void CopyShort(char* to, const char* from, size_t count) {
  constexpr size_t kWord = 8, kHalf = 4, kPair = 2;
  if (count >= kWord) {
    for (size_t i = 0; i + kWord <= count; i += kWord) std::memcpy(to + i, from + i, kWord);
    std::memcpy(to + count - kWord, from + count - kWord, kWord);
  } else if (count >= kHalf) {
    std::memcpy(to, from, kHalf);
    std::memcpy(to + count - kHalf, from + count - kHalf, kHalf);
  } else if (count >= kPair) {
    std::memcpy(to, from, kPair);
    std::memcpy(to + count - kPair, from + count - kPair, kPair);
  } else if (count != 0) {
    *to = *from;
  }
}

// Bytes written by the caller, not yet passed to the file: a room that is
// handed from a closed handle to the next, so that writes allocate nothing.
struct HeldBytes {
  // Longer writes are copied by the library.
  static constexpr size_t kShortCopy = 128;
  std::unique_ptr<char[]> room;
  size_t size = 0;
  size_t capacity = 0;

  bool empty() const { return size == 0; }
  // Appends when there is room; false (nothing changed) when there is not.
  bool TryAppend(const void* bytes, size_t count) {
    if (capacity - size < count) return false;
    char* to = room.get() + size;
    if (count <= kShortCopy) {
      CopyShort(to, static_cast<const char*>(bytes), count);
    } else {
      std::memcpy(to, bytes, count);
    }
    size += count;
    return true;
  }
};

// One open handle.
struct OpenHandle {
  int fd = -1;            // -1: the handle is not open
  bool writable = false;  // opened with write access
  bool locked = false;    // holds the whole-file lock (OF_SHARE_DENY_WRITE)
  dev_t device = 0;       // the file's identity, once examined at the open
  ino_t inode = 0;
  // A regular file keeps its position here and is read and written at it;
  // anything else (a pipe, a device) uses the descriptor's own. Held bytes
  // go at the position, which moves past them when they are passed on.
  bool positioned = false;
  off_t position = 0;
  // The length measured under the lock, kept up to date by this handle's
  // writes: no other writer may change a locked file.
  bool lengthKnown = false;
  off_t length = 0;
  HeldBytes held;     // written by the caller, not yet passed to the file
  bool lost = false;  // held bytes that the file refused: _lclose fails
};

// The open handles: a handle is an index; 0 is never an open handle (it is
// what an OF_EXIST probe returns), so every live handle is positive.
constexpr HFILE kFirstHandle = 1;
extern constinit std::vector<OpenHandle> handleTable;

// The handle's entry, or null when the handle is not open.
inline OpenHandle* HandleOf(HFILE file) {
  if (file < kFirstHandle || static_cast<size_t>(file) >= handleTable.size()) return nullptr;
  OpenHandle& handle = handleTable[static_cast<size_t>(file)];
  return handle.fd < 0 ? nullptr : &handle;
}
// A new handle for an open descriptor.
HFILE AddHandle(OpenHandle&& handle);
// Takes the handle out of the table; its entry is returned for closing.
OpenHandle RemoveHandle(HFILE file);
// True when another open handle of this process holds the lock on the file.
bool LockedHere(dev_t device, ino_t inode);

// Writes all count bytes to fd, retrying after a signal and a short count.
// The bytes written (count), or -1.
long WriteFully(int fd, const void* buffer, size_t count);
// Adds count bytes to the handle's held writes.
void Hold(OpenHandle& handle, const void* bytes, size_t count);
// Writes all count bytes at offset (pwrite), likewise.
long WriteFullyAt(int fd, const void* buffer, size_t count, off_t offset);
// Passes the held bytes on to the file; a failure is kept as lost.
void PassOnHeld(OpenHandle& handle);
// Moves a positioned file's position past bytes written at it.
void Advance(OpenHandle& handle, size_t bytes);
// What the file services need to know of a file (never its times).
struct FileFacts {
  mode_t mode = 0;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
};
// The facts of an open descriptor, or of the file a path names (following
// links). 0, or -1 with errno set.
int FactsOf(int fd, FileFacts* facts);
int FactsOfPath(const char* name, FileFacts* facts);
// The file's length: the known one, else measured now; -1 when it cannot
// be measured.
off_t LengthOf(const OpenHandle& handle);

}  // namespace win::detail
