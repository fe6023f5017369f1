// MoveIntoPlace on Linux: rename(2), which replaces the target atomically.
#include "move_into_place.h"

#include <cstdio>

namespace dizez::tool {

bool MoveIntoPlace(const std::string& from, const std::string& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace dizez::tool
