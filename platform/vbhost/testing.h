// Test hooks of the host stand-in: counts that only tests read. Production
// code never includes this header.
#pragma once

#include <cstddef>

namespace dizez::diag {

// Calls of VBDefControlProc since the program started.
size_t DefaultProcCalls();

}  // namespace dizez::diag
