// The fault switches as the services see them: every service that can fail
// asks here first, once per call, whether this call is to fail. The question
// is inline and, while no switch is armed, costs a count and one branch.
#pragma once

#include <cstddef>

#include "win/desktop.h"
#include "win/testing.h"

namespace win::detail {

constexpr size_t kServiceCount = static_cast<size_t>(fault::Service::kCount);

// The call counts of every service (their sum is the total), and whether
// any switch may be armed.
struct FaultCounts {
  unsigned calls[kServiceCount];
  bool anyArmed;
};
// (Hidden: used inside the library alone, so its own code reaches it
// directly rather than through the symbol table.)
[[gnu::visibility("hidden")]] extern constinit FaultCounts g_faultCounts;

// Asks the armed switches about a call already counted.
bool Trips(fault::Service service);

// Counts the call of service and answers whether it must fail (an armed
// switch has come due). A failing call then reports the desktop's failure
// value for that service and changes nothing else.
inline bool Fails(fault::Service service) {
  ++g_faultCounts.calls[static_cast<size_t>(service) % kServiceCount];
  return g_faultCounts.anyArmed && Trips(service);
}

// Counts the call of service and answers whether a switch may be armed, in
// which case the caller asks Trips itself.
inline bool CountCall(fault::Service service) {
  ++g_faultCounts.calls[static_cast<size_t>(service) % kServiceCount];
  return g_faultCounts.anyArmed;
}

}  // namespace win::detail
