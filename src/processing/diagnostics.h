// What the processing room shows tests of its inner state. Production code
// never includes this header.
#pragma once

// Passes running right now, outer and nested.
int ActivePasses();
