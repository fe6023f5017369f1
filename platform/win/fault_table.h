// The fault switches as the services see them: every service that can fail
// asks here first, once per call, whether this call is to fail.
#pragma once

#include "win/win.h"

namespace win::detail {

// Counts the call of service and answers whether it must fail (an armed
// switch has come due). A failing call then reports the desktop's failure
// value for that service and changes nothing else.
bool Fails(fault::Service service);

}  // namespace win::detail
