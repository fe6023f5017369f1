// Putting a finished temporary file in the place of its target in one step
// (move_into_place.cpp on Linux, windows/move_into_place.cpp on Windows).
#pragma once

#include <string>

namespace dizez::tool {

// Renames FROM to TO, replacing a TO that exists; false with errno set.
bool MoveIntoPlace(const std::string& from, const std::string& to);

}  // namespace dizez::tool
