// MoveIntoPlace on Windows: the desktop's rename does not replace a file
// that exists; MoveFileEx does, on the same volume in one step, and waits
// until the move is on the disk.
#include "move_into_place.h"

#include <windows.h>

#include <cerrno>

namespace dizez::tool {

bool MoveIntoPlace(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  switch (GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_DISK_FULL: errno = ENOSPC; break;
    case ERROR_NOT_SAME_DEVICE: errno = EXDEV; break;
    default: errno = EIO; break;
  }
  return false;
}

}  // namespace dizez::tool
