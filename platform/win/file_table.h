// The open files behind the desktop's file handles, shared by the file
// services: files.cpp opens and closes, file_io.cpp moves, reads and writes,
// file_handles.cpp keeps the table, the held writes and the locks.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "win/desktop.h"

namespace win::detail {

// Copies count bytes in place, without a call, in overlapping blocks: most
// writes are a few bytes (a quote, a comma, a line end, a short text). No
// byte outside the two ranges is read or written.
// speed: comma_record_vs_same_calls_floor
inline void CopyShort(char* to, const char* from, size_t count) {
  constexpr size_t kBlock = 32, kPiece = 16, kWord = 8, kHalf = 4, kPair = 2;
  // The shortest first: one byte (a quote, a comma) is most writes.
  if (count < kPair) {
    if (count != 0) *to = *from;
  } else if (count < kHalf) {
    std::memcpy(to, from, kPair);
    std::memcpy(to + count - kPair, from + count - kPair, kPair);
  } else if (count < kWord) {
    std::memcpy(to, from, kHalf);
    std::memcpy(to + count - kHalf, from + count - kHalf, kHalf);
  } else if (count < kPiece) {
    std::memcpy(to, from, kWord);
    std::memcpy(to + count - kWord, from + count - kWord, kWord);
  } else if (count < kBlock) {
    std::memcpy(to, from, kPiece);
    std::memcpy(to + count - kPiece, from + count - kPiece, kPiece);
  } else if (count <= 2 * kBlock) {
    std::memcpy(to, from, kBlock);
    std::memcpy(to + count - kBlock, from + count - kBlock, kBlock);
  } else if (count <= 4 * kBlock) {
    // Two blocks from the start and two to the end (a fixed 80-byte line).
    std::memcpy(to, from, kBlock);
    std::memcpy(to + kBlock, from + kBlock, kBlock);
    std::memcpy(to + count - 2 * kBlock, from + count - 2 * kBlock, kBlock);
    std::memcpy(to + count - kBlock, from + count - kBlock, kBlock);
  } else {
    for (size_t i = 0; i + kBlock < count; i += kBlock) std::memcpy(to + i, from + i, kBlock);
    std::memcpy(to + count - kBlock, from + count - kBlock, kBlock);
  }
}

// Bytes written by the caller, not yet passed to the file: a block that is
// handed from a closed handle to the next, so that writes allocate nothing.
struct HeldBytes {
  // Longer writes are copied by the library.
  static constexpr size_t kShortCopy = 128;
  std::unique_ptr<char[]> block;
  size_t size = 0;
  size_t capacity = 0;

  bool empty() const { return size == 0; }
  // Appends when there is space; false (nothing changed) when there is not.
  bool TryAppend(const void* bytes, size_t count) {
    if (capacity - size < count) return false;
    char* to = block.get() + size;
    if (count <= kShortCopy) {
      CopyShort(to, static_cast<const char*>(bytes), count);
    } else {
      std::memcpy(to, bytes, count);
    }
    size += count;
    return true;
  }
};
// Every short write is copied without a loop: at most four blocks of 32.
static_assert(HeldBytes::kShortCopy <= 4 * 32);

// A file's birth time where the file system keeps none: the file's
// identity is then its device and inode number alone.
constexpr int64_t kBirthUnknown = -1;

// One open handle, of a regular file: it is read and written at its own
// position. Held bytes go at the position, which moves past the bytes that
// reach the file when they are passed on; a handle that was moved to the end
// is appending, and its bytes go to the end as it is when they are passed
// on.
struct OpenHandle {
  int fd = -1;            // -1: the handle is not open
  bool writable = false;  // opened with write access
  bool readable = false;  // opened with read access
  bool locked = false;    // holds the whole-file lock (OF_SHARE_DENY_WRITE)
  bool appending = false;
  // The descriptor appends every write (O_APPEND), as a handle opened for
  // writing does until it first writes anywhere but at the end.
  bool appendFlag = false;
  bool written = false;  // bytes reached the file through this handle
  dev_t device = 0;      // the file's identity, examined at the open
  ino_t inode = 0;
  int64_t born = kBirthUnknown;  // its birth time, in nanoseconds
  off_t position = 0;
  // The length measured under the lock, kept up to date by this handle's
  // writes: no other appender may write a locked file. After a refused
  // write the length is measured again.
  bool lengthKnown = false;
  off_t length = 0;
  HeldBytes held;     // written by the caller, not yet passed to the file
  bool lost = false;  // held bytes that the file refused: _lclose fails
  // Durable writes to a file that was empty at the open (perhaps created by
  // it): the directory whose entry for it is synced too, else empty.
  std::string syncDirectory;
};

// The status flags every descriptor is opened with (it is never blocked on:
// only regular files stay open), besides O_APPEND for writing.
constexpr int kOpenStatusFlags = O_NONBLOCK;

// The open handles: a handle is an index; 0 is never an open handle (it is
// what an OF_EXIST probe returns), so every live handle is positive.
constexpr HFILE kFirstHandle = 1;
// (Hidden: used inside the library alone, so its own code reaches it
// directly rather than through the symbol table.)
[[gnu::visibility("hidden")]] extern constinit std::vector<OpenHandle> g_handleTable;
// Files written through a handle are synced to the disk before it closes.
extern constinit bool g_durableWrites;

// The handle's entry, or null when the handle is not open.
inline OpenHandle* HandleOf(HFILE file) {
  if (file < kFirstHandle || static_cast<size_t>(file) >= g_handleTable.size()) return nullptr;
  OpenHandle& handle = g_handleTable[static_cast<size_t>(file)];
  return handle.fd < 0 ? nullptr : &handle;
}
// A new handle for an open descriptor.
HFILE AddHandle(OpenHandle&& handle);
// Takes the handle out of the table; its descriptor is returned for closing.
int RemoveHandle(HFILE file);

// The handle that _lwrite last found open for writing, with its held bytes:
// the next write through the same handle finds them without the look-up.
// Forgotten whenever a handle is added (the table may move) or removed;
// forgotten, it names no handle's bytes but a block of no size, in which no
// write fits.
// speed: comma_record_vs_same_calls_floor
struct LastWriter {
  HFILE file;
  HeldBytes* held;
};
[[gnu::visibility("hidden")]] extern constinit LastWriter g_lastWriter;
void ForgetLastWriter();

// ---------------------------------------------------------------------------
// The held writer: the one way bytes reach a file. _lwrite holds what it is
// given (Hold), up to the holding limit; the holder passes it on (PassOn)
// when the handle is next moved, read, cut or closed, or when the limit
// would be passed; a write too large to hold is passed on at once (Put).
// Either way the bytes go in one transfer: at the handle's position, or,
// appending, at the end of the file as it is then, so that an outside
// appender's lines are never overwritten and an outside truncation leaves
// no hole. A file system that keeps no locks still gets each transfer as
// one append.

// More held than this is passed on at once; a write this large goes to the
// file straight away.
constexpr size_t kHeldLimit = 64 * 1024;

// Adds count bytes to the handle's held writes.
void Hold(OpenHandle& handle, const void* bytes, size_t count);
// Passes the held bytes on. false when the file refused some of them (they
// are then kept as lost, and _lclose fails); the position has moved past
// the bytes that reached the file, as the desktop reports it.
bool PassOn(OpenHandle& handle);
// Passes count bytes on at once, the held ones first; false when the file
// refused some of either (the write then fails at its call).
bool Put(OpenHandle& handle, const void* bytes, size_t count);

// What the file services need to know of a file (of its times, only its
// birth).
struct FileFacts {
  mode_t mode = 0;
  dev_t device = 0;
  ino_t inode = 0;
  int64_t born = kBirthUnknown;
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
