// Where the running program's executable lies, as the stand-in finds it for
// its module look-ups; the host and the tool ask the same. Not a desktop
// service: nothing here can be made to fail.
#pragma once

#include <string>

namespace win {

// The executable's absolute path, links resolved; "" when it cannot be told.
std::string ExecutablePath();
// The directory of ExecutablePath(); "" when it cannot be told.
std::string ExecutableDirectory();

}  // namespace win
