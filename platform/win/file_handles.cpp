// Desktop file services on POSIX, the handle table: the open descriptor
// behind each handle, the writes held for it until it is next moved, read,
// measured or closed, and which handles hold a whole-file lock.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "file_table.h"

namespace win {
namespace detail {
namespace {

// Handles are indexes into this table; 0 is never an open handle (it is what
// an OF_EXIST probe returns), so every live handle is positive.
constexpr HFILE kFirstHandle = 1;

std::vector<OpenHandle>& Handles() {
  static std::vector<OpenHandle> table(kFirstHandle);
  return table;
}

// The room for held bytes is handed from a closed handle to the next, so
// that writing an entry after the first allocates nothing.
constexpr size_t kFirstHeldRoom = 4096;

std::string& SpareRoom() {
  static std::string spare;
  return spare;
}

}  // namespace

OpenHandle* HandleOf(HFILE file) {
  std::vector<OpenHandle>& table = Handles();
  if (file < kFirstHandle || static_cast<size_t>(file) >= table.size()) return nullptr;
  OpenHandle& handle = table[static_cast<size_t>(file)];
  return handle.fd < 0 ? nullptr : &handle;
}

HFILE AddHandle(const OpenHandle& handle) {
  std::vector<OpenHandle>& table = Handles();
  for (size_t i = kFirstHandle; i < table.size(); ++i) {
    if (table[i].fd < 0) {
      table[i] = handle;
      return static_cast<HFILE>(i);
    }
  }
  table.push_back(handle);
  return static_cast<HFILE>(table.size() - 1);
}

OpenHandle RemoveHandle(HFILE file) {
  OpenHandle& entry = Handles()[static_cast<size_t>(file)];
  OpenHandle removed = std::move(entry);
  entry = OpenHandle{};
  if (removed.held.empty() && removed.held.capacity() > SpareRoom().capacity()) {
    SpareRoom().swap(removed.held);
  }
  return removed;
}

bool LockedHere(dev_t device, ino_t inode) {
  for (const OpenHandle& handle : Handles()) {
    if (handle.fd >= 0 && handle.locked && handle.device == device && handle.inode == inode) {
      return true;
    }
  }
  return false;
}

long WriteFully(int fd, const void* buffer, size_t count) {
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(fd, bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return -1;
    done += static_cast<size_t>(put);
  }
  return static_cast<long>(done);
}

void Hold(OpenHandle& handle, const void* bytes, size_t count) {
  if (handle.held.capacity() < kFirstHeldRoom) {
    handle.held.swap(SpareRoom());
    handle.held.clear();
    handle.held.reserve(kFirstHeldRoom);
  }
  handle.held.append(static_cast<const char*>(bytes), count);
}

long WriteFullyAt(int fd, const void* buffer, size_t count, off_t offset) {
  const auto* bytes = static_cast<const char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t put = ::pwrite(fd, bytes + done, count - done, offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return -1;
    done += static_cast<size_t>(put);
  }
  return static_cast<long>(done);
}

void PassOnHeld(OpenHandle& handle) {
  if (handle.held.empty()) return;
  const long written =
      handle.positioned
          ? WriteFullyAt(handle.fd, handle.held.data(), handle.held.size(), handle.heldAt)
          : WriteFully(handle.fd, handle.held.data(), handle.held.size());
  if (written < 0) handle.lost = true;
  handle.held.clear();
}

off_t LengthOf(const OpenHandle& handle) {
  if (handle.lengthKnown) return handle.length;
  struct stat info {};
  if (::fstat(handle.fd, &info) != 0) return -1;
  return info.st_size;
}

}  // namespace detail

namespace diag {

size_t OpenFiles() {
  size_t count = 0;
  for (const detail::OpenHandle& handle : detail::Handles()) count += handle.fd >= 0;
  return count;
}

}  // namespace diag
}  // namespace win
