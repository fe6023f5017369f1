// Change notification and the writer's hold for `log follow` on Windows
// (posix/sys/inotify.h, posix/poll.h, posix/sys/file.h).
#include <fcntl.h>
#include <io.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <windows.h>

#include <cerrno>
#include <map>
#include <mutex>

namespace {

// The change notification of each inotify descriptor.
std::mutex g_lock;
// Guarded by g_lock; holds at most one handle for a descriptor.
std::map<int, HANDLE> g_watches;

}  // namespace

// Opening NUL yields a real descriptor number to serve as the key in g_watches, and reading it
// gives the end at once.
int inotify_init1(int) {
  return _open("NUL", _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int inotify_add_watch(int fd, const char* directory, unsigned) {
  HANDLE change = FindFirstChangeNotificationA(
      directory, FALSE,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
          FILE_NOTIFY_CHANGE_ATTRIBUTES);
  if (change == INVALID_HANDLE_VALUE) {
    errno = ENOENT;
    return -1;
  }
  std::lock_guard<std::mutex> hold(g_lock);
  auto [at, added] = g_watches.emplace(fd, change);
  // A second watch on the same descriptor takes the place of the first, whose handle is closed
  // here.
  if (!added) {
    FindCloseChangeNotification(at->second);
    at->second = change;
  }
  return 1;
}

int poll(struct pollfd* fds, nfds_t count, int timeout) {
  HANDLE change = nullptr;
  if (count > 0) {
    fds[0].revents = 0;
    std::lock_guard<std::mutex> hold(g_lock);
    const auto found = g_watches.find(fds[0].fd);
    if (found != g_watches.end()) change = found->second;
  }
  // A negative timeout waits without end, as in POSIX.
  const DWORD wait = timeout < 0 ? INFINITE : static_cast<DWORD>(timeout);
  if (change == nullptr) {
    Sleep(wait);
    return 0;
  }
  if (WaitForSingleObject(change, wait) != WAIT_OBJECT_0) return 0;
  // Arms the handle again; left signalled, it would make the next poll return at once.
  FindNextChangeNotification(change);
  fds[0].revents = POLLIN;
  return 1;
}

// Keeps no lock after it returns: it tries an open and closes it again.
int flock(int fd, int operation) {
  if ((operation & LOCK_UN) != 0) return 0;
  HANDLE open = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  char path[MAX_PATH * 2];
  const DWORD length = GetFinalPathNameByHandleA(open, path, sizeof path, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof path) return 0;
  // FILE_SHARE_WRITE is left out, so this open fails with a sharing violation while the file is
  // open for writing; other failures count as no writer.
  HANDLE probe = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE) {
    CloseHandle(probe);
    return 0;
  }
  if (GetLastError() != ERROR_SHARING_VIOLATION) return 0;
  errno = EWOULDBLOCK;
  return -1;
}
