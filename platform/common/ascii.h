// ASCII text helpers that the stand-ins and the tool share: case folding
// that ignores the locale (names, words and answers are ASCII), and
// trimming of blanks.
#pragma once

#include <string>
#include <string_view>

namespace ascii {

// A to Z as a to z; every other byte as it is.
constexpr char Folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string Lowered(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) c = Folded(c);
  return lowered;
}

inline bool EqualFolded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Folded(a[i]) != Folded(b[i])) return false;
  }
  return true;
}

inline bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualFolded(text.substr(0, prefix.size()), prefix);
}

// The blanks of the C locale: space, tab, line end, vertical tab, form feed.
inline constexpr char kBlanks[] = " \t\r\n\v\f";

// text without the blanks (each a byte of blanks) at either end.
inline std::string_view Trimmed(std::string_view text, std::string_view blanks = kBlanks) {
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace ascii
