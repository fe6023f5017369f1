// How the desktop services report what they could not do (warnings.cpp).
#pragma once

#include <string>

namespace win::detail {

// True when a sink watches: only then is a warning's text worth making.
bool Watched();
// Gives text to the sink, unless it was given already in this scope.
void Warn(const std::string& text);

}  // namespace win::detail
