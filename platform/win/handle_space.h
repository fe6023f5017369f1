// The desktop's 16-bit handles (windows, modules; memory blocks keep a
// table of their own, in memory.cpp, by the same rule): taken round the
// handle space, so that a handle just released is not handed out
// again at once and a stale one is not taken for a new object.
#pragma once

#include <cstdint>
#include <map>

namespace win {

constexpr uint16_t kNoHandle = 0;
constexpr uint16_t kLastHandle = 0xFFFF;

// The next handle after *lastIssued that `live` does not hold, which becomes
// the new *lastIssued; kNoHandle when every handle is in use.
template <class Object>
uint16_t NextFreeHandle(const std::map<uint16_t, Object>& live, uint16_t* lastIssued) {
  for (unsigned tries = 0; tries < kLastHandle; ++tries) {
    *lastIssued = *lastIssued == kLastHandle ? 1 : static_cast<uint16_t>(*lastIssued + 1);
    if (live.count(*lastIssued) == 0) return *lastIssued;
  }
  return kNoHandle;
}

}  // namespace win
