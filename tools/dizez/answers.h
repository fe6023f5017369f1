// The --answers list of `dizez run`: message-box answers in the order the
// boxes are shown, by name or by their codes 1 to 7.
#pragma once

#include <string>
#include <vector>

namespace dizez::tool {

// "retry,OK,7" -> {4, 1, 7}. Names are ok, cancel, abort, retry, ignore,
// yes, no in any case; blanks around an item are ignored. An empty list
// gives no answers. Throws UsageError naming the first bad item.
std::vector<int> ParseAnswers(const std::string& list);

}  // namespace dizez::tool
