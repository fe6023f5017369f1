// The desktop's time services: a pause and a millisecond tick.
#include <time.h>

#include <cerrno>

#include "win/desktop.h"

namespace win {

namespace {
constexpr long kNanosecondsPerMillisecond = 1000000;
constexpr DWORD kMillisecondsPerSecond = 1000;
}  // namespace

// Suspends the caller for the given milliseconds, the whole time even when
// signals interrupt it; 0 gives up the rest of its turn.
void Sleep(DWORD milliseconds) {
  timespec rest{
      static_cast<time_t>(milliseconds / kMillisecondsPerSecond),
      static_cast<long>(milliseconds % kMillisecondsPerSecond) * kNanosecondsPerMillisecond};
  while (::nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

// Milliseconds on a clock that never goes back (the monotonic clock),
// wrapping at 2^32 as the desktop's does.
DWORD GetTickCount() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<DWORD>(static_cast<unsigned long long>(now.tv_sec) * kMillisecondsPerSecond +
                            static_cast<unsigned long long>(now.tv_nsec) /
                                kNanosecondsPerMillisecond);
}

}  // namespace win
