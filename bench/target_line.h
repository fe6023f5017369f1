// The line a target ends a benchmark run with: "ratio <name> <measured>
// target <limit>", and for a miss "missed:" with the figure to three
// decimals, since one just past its limit prints as the limit at two.
#pragma once

#include <cstdio>

namespace bench {

// Prints the target's line; 1 for a miss, else 0.
inline int PrintTargetLine(const char* name, double value, double limit) {
  if (value <= limit) {
    std::printf("ratio %s %.2f target %.2f\n", name, value, limit);
    return 0;
  }
  std::printf("ratio %s %.2f target %.2f missed: %.3f\n", name, value, limit, value);
  return 1;
}

}  // namespace bench
