// Where shipping to a collector is not built (no sockets of the kind it
// uses): `log follow --to` says so.
#include "follow_output.h"
#include "tool_error.h"

namespace dizez::tool {

std::unique_ptr<FollowOutput> MakeShipOutput(const ShipOptions& options, StateWriter state) {
  (void)state;
  throw UsageError("--to " + Shortened(options.target) +
                   ": shipping to a collector is not built on this system");
}

}  // namespace dizez::tool
