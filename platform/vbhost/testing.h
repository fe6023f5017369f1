// Test hooks of the host stand-in: counts that only tests read. Production
// code never includes this header.
#pragma once

#include <cstddef>

namespace dizez::diag {

// Calls of VBDefControlProc since the program started.
size_t DefaultProcCalls();

// The slots the string tables have grown to (live, free and retired), for
// checks that they stay bounded however many strings come and go.
size_t StringTableSlots();

}  // namespace dizez::diag
