// The lines of a text one by one, numbered: how the tool reads its
// line-based sources (form files, table sources).
#pragma once

#include <cstddef>
#include <string_view>

namespace dizez::tool {

// Calls each(number, line, whole) for every line of text, numbered from 1:
// line without its '\n', whole with it (a last line may have none). An
// empty text has no lines.
template <typename Each>
void ForEachLine(std::string_view text, Each&& each) {
  int number = 1;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const bool ended = end != std::string_view::npos;
    const std::string_view whole = text.substr(start, ended ? end + 1 - start : text.size() - start);
    each(number, ended ? whole.substr(0, whole.size() - 1) : whole, whole);
    if (!ended) break;
    start = end + 1;
    ++number;
  }
}

}  // namespace dizez::tool
