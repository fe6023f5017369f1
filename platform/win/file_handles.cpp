// Desktop file services on POSIX, the handle table: the open descriptor
// behind each handle, the writes held for it until it is next moved, read,
// measured or closed, and which handles hold a whole-file lock.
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

void PassOnHeld(OpenHandle& handle) {
  if (handle.held.empty()) return;
  if (WriteFully(handle.fd, handle.held.data(), handle.held.size()) < 0) handle.lost = true;
  handle.held.clear();
}

int SettledDescriptorOf(HFILE file) {
  OpenHandle* handle = HandleOf(file);
  if (handle == nullptr) return -1;
  PassOnHeld(*handle);
  return handle->fd;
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
