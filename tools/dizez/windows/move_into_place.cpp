// MoveIntoPlace on Windows: the desktop's rename does not replace a file
// that exists; MoveFileEx does, on the same volume in one step, and waits
// until the move is on the disk.
#include "move_into_place.h"

#include <windows.h>

#include <cerrno>

#include "errno_of.h"

namespace dizez::tool {

bool MoveIntoPlace(const std::string& from, const std::string& to) {
  if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  errno = ErrnoOf(GetLastError());
  return false;
}

}  // namespace dizez::tool
