// "Did you mean": the known word nearest to a misspelt one.
#pragma once

#include <string>
#include <vector>

namespace dizez::tool {

// The candidate nearest to word (letters swapped, dropped, added or
// changed, case ignored), or "" when none is close enough to be meant.
std::string Nearest(const std::string& word, const std::vector<std::string>& candidates);

// " (did you mean X?)" for the nearest candidate, or "".
std::string DidYouMean(const std::string& word, const std::vector<std::string>& candidates);

}  // namespace dizez::tool
