// The tool's warnings about work that was lost (a log entry not written, a
// table not read, a nested pass refused, a handler that is never called):
// one line each on standard error, "dizez: warning: ...", unless quiet. They
// never change what a command does or its exit status.
#pragma once

#include <string>

namespace dizez::tool {

void SetQuiet(bool quiet);
void Warn(const std::string& text);
// Sends the host's warnings to Warn from now on.
void WarnForTheHost();

}  // namespace dizez::tool
