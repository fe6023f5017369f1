// The house rules on #include, checked over a source tree: each room of the
// control includes only itself, the rooms below it and the two contracts
// (host/vbapi.h, win/desktop.h); the stand-ins never include the control;
// the desktop never includes the host; production code never includes test
// hooks.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace layers {

// Each room of src/ and the rooms it may use.
using Rules = std::map<std::string, std::vector<std::string>>;

// Reads the rules the build writes: one line per room, "room:lower;lower".
// false with *error set for a line that is not of that form.
bool ParseRules(const std::string& text, Rules* rules, std::string* error);

// The rooms of a circle among the rules, first room repeated at the end
// ("a", "b", "a"); empty when the rules form layers.
std::vector<std::string> FindCircle(const Rules& rules);

// Every #include under root (src/, platform/, tools/, logreader/,
// examples/) that breaks a rule, one line each: "<file>: <include>:
// <reason>". A test hook is a header named testing.h or diagnostics.h, or
// one whose opening comment says "Production code never includes this
// header."
std::vector<std::string> CheckIncludes(const std::string& root, const Rules& rules);

}  // namespace layers
