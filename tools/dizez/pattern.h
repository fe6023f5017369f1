// The patterns of `--grep`: compiled once, then asked whether they occur in
// a text. The matcher behind this interface runs in time linear in the text
// and the pattern, and never recurses, so no pattern can hang or crash the
// reader; a build for another system may put another matcher behind it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace dizez::tool {

class Pattern {
 public:
  virtual ~Pattern() = default;
  // True when the pattern matches somewhere in text (any bytes, zero bytes
  // included).
  virtual bool Finds(std::string_view text) const = 0;
};

// The pattern that text spells, or nullptr with *why saying what the matcher
// refuses in it ("missing ): (", "back-references are not supported: \1").
// The syntax: RE2's, over bytes (each byte is one character, so a UTF-8
// character is its bytes in turn); case counts unless (?i) asks otherwise;
// "." matches any byte, a line break too; ^ and $ are the text's start and
// end unless (?m).
std::unique_ptr<Pattern> CompilePattern(const std::string& text, std::string* why);

}  // namespace dizez::tool
