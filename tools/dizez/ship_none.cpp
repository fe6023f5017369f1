// Where shipping to a collector and the collector's end are not built (no
// sockets of the kind they use, no locks of files): `log follow --to` and
// `log collect` say so.
#include "follow_output.h"
#include "log_tools.h"
#include "tool_error.h"

namespace dizez::tool {

std::unique_ptr<FollowOutput> MakeShipOutput(const ShipOptions& options, StateWriter state) {
  (void)state;
  throw UsageError("--to " + Shortened(options.target) +
                   ": shipping to a collector is not built on this system");
}

int CollectLogs(const LogCollectOptions& options) {
  (void)options;
  throw UsageError("log collect: the collector's end is not built on this system");
}

}  // namespace dizez::tool
