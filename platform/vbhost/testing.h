// Test hooks of the host stand-in: counts that only tests read. Production
// code never includes this header.
#pragma once

#include <cstddef>
#include <string>

namespace dizez::diag {

// Live host strings (HSZ) and language strings (HLSTR) of the process.
size_t LiveStrings();
size_t LiveLanguageStrings();
// The faults the host caught (a bad or released handle) since the program
// started, and the text of the last one.
size_t Faults();
std::string LastFault();

// Calls of VBDefControlProc since the program started.
size_t DefaultProcCalls();

// The slots the string tables have grown to (live, free and retired), for
// checks that they stay bounded however many strings come and go.
size_t StringTableSlots();

}  // namespace dizez::diag
