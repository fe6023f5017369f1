// Where shipping to a collector and the collector's end are not built (no
// sockets of the kind they use, no locks of files): `log follow --to` and
// `log collect` say so.
#include "follow_output.h"
#include "log_tools.h"
#include "rfc5424.h"

#include <cstdlib>
#include "tool_error.h"

namespace dizez::tool {

std::unique_ptr<FollowOutput> MakeShipOutput(const ShipOptions& options, StateWriter state) {
  (void)state;
  throw UsageError("--to " + Shortened(options.target) +
                   ": shipping to a collector is not built on this system");
}

// The desktop's name for the computer, as --host would give it.
std::string ThisHostName() {
  const char* name = std::getenv("COMPUTERNAME");
  return name != nullptr && CheckHostName(name).empty() ? name : "localhost";
}

std::string CheckHostName(const std::string& name) {
  if (name.empty() || name.size() > 255) return "it is empty or longer than 255 characters";
  for (const char c : name) {
    if (c < '!' || c > '~') return "it holds a space or a character that is not printable ASCII";
  }
  return "";
}

int CollectLogs(const LogCollectOptions& options) {
  (void)options;
  throw UsageError("log collect: the collector's end is not built on this system");
}

}  // namespace dizez::tool
