// How an error line or a warning quotes a value that a user or an
// application gave (a name, a word, a file name, an option's value): the
// one rule that the host's errors, the desktop's warnings and the tool's
// error lines share, so that a quote is one short line whatever it holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ascii {

// text whole up to 64 bytes, else its first 60 bytes, "..." and its length
// in bytes ("NNN...N... (1048576 bytes)"); a control byte in what is shown
// as \n, \r, \t or \xHH, so that the quote cannot end a line or send a
// terminal a command. Other bytes (UTF-8, Latin-1) are shown as they are.
inline std::string Quoted(std::string_view text) {
  constexpr size_t kWhole = 64;  // shown whole up to this
  constexpr size_t kShown = 60;  // else this much of it, then its length
  constexpr unsigned char kFirstPrintable = 0x20;  // below it, and kDelete, are escaped
  constexpr unsigned char kDelete = 0x7F;
  constexpr char kHex[] = "0123456789ABCDEF";
  const bool cut = text.size() > kWhole;
  std::string shown;
  for (const char c : cut ? text.substr(0, kShown) : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= kFirstPrintable && byte != kDelete) {
      shown.push_back(c);
    } else if (c == '\n') {
      shown += "\\n";
    } else if (c == '\r') {
      shown += "\\r";
    } else if (c == '\t') {
      shown += "\\t";
    } else {
      shown += "\\x";
      shown.push_back(kHex[byte >> 4]);
      shown.push_back(kHex[byte & 0xF]);
    }
  }
  if (cut) shown += "... (" + std::to_string(text.size()) + " bytes)";
  return shown;
}

}  // namespace ascii
