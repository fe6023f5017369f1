// The patterns of `--grep` on Windows: the C++ library's regular
// expressions (ECMAScript grammar over bytes), with RE2's leading flag
// groups (?i), (?m) and (?s). Unlike the Linux build's RE2, this matcher
// backtracks: some patterns take time exponential in the text's length, and
// its recursion is bounded only by the stack.
#include <regex>

#include "pattern.h"

namespace dizez::tool {
namespace {

class StdPattern : public Pattern {
 public:
  explicit StdPattern(std::regex regex) : regex_(std::move(regex)) {}
  bool Finds(std::string_view text) const override {
    try {
      return std::regex_search(text.begin(), text.end(), regex_);
    } catch (const std::regex_error&) {
      return false;  // too complex to finish: taken as no match
    }
  }

 private:
  std::regex regex_;
};

}  // namespace

std::unique_ptr<Pattern> CompilePattern(const std::string& text, std::string* why) {
  auto flags = std::regex::ECMAScript;
  std::string body = text;
  // RE2's flag groups at the start, as far as this grammar has them.
  while (body.size() >= 4 && body.compare(0, 2, "(?") == 0) {
    const size_t close = body.find(')');
    if (close == std::string::npos) break;
    const std::string letters = body.substr(2, close - 2);
    if (letters.empty() || letters.find_first_not_of("ims") != std::string::npos) break;
    if (letters.find('i') != std::string::npos) flags |= std::regex::icase;
    if (letters.find('m') != std::string::npos) flags |= std::regex::multiline;
    body.erase(0, close + 1);
  }
  try {
    return std::make_unique<StdPattern>(std::regex(body, flags));
  } catch (const std::regex_error& error) {
    if (why != nullptr) *why = error.what();
    return nullptr;
  }
}

}  // namespace dizez::tool
