// The patterns of `--grep` on RE2: a pattern is compiled to an automaton
// whose run is linear in the text, and RE2 parses and compiles with
// explicit stacks, so deep nesting cannot overflow the stack.
#include "pattern.h"

#include <re2/re2.h>

#include "tool_error.h"

namespace dizez::tool {
namespace {

class Re2Pattern : public Pattern {
 public:
  explicit Re2Pattern(std::unique_ptr<RE2> re) : re_(std::move(re)) {}
  bool Finds(std::string_view text) const override {
    return RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), *re_);
  }

 private:
  std::unique_ptr<RE2> re_;
};

// RE2's description of the error without the piece of pattern it repeats
// ("missing ): ((((..."): that piece is quoted shortened instead.
std::string Description(const RE2& re) {
  const std::string& error = re.error();
  const std::string& piece = re.error_arg();
  const std::string tail = ": " + piece;
  if (!piece.empty() && error.size() > tail.size() &&
      error.compare(error.size() - tail.size(), tail.size(), tail) == 0) {
    return error.substr(0, error.size() - tail.size());
  }
  return error;
}

// A back-reference (\1 to \9), which an automaton cannot match.
bool IsBackReference(const std::string& piece) {
  return piece.size() == 2 && piece[0] == '\\' && piece[1] >= '1' && piece[1] <= '9';
}

}  // namespace

std::unique_ptr<Pattern> CompilePattern(const std::string& text, std::string* why) {
  RE2::Options options;
  // Bytes, as the logs hold them: any byte is a character, so that a text
  // that is not UTF-8 is matched too.
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_dot_nl(true);
  options.set_log_errors(false);
  auto re = std::make_unique<RE2>(re2::StringPiece(text.data(), text.size()), options);
  if (re->ok()) return std::make_unique<Re2Pattern>(std::move(re));
  const std::string& piece = re->error_arg();
  if (re->error_code() == RE2::ErrorBadEscape && IsBackReference(piece)) {
    *why = "back-references are not supported: " + Shortened(piece);
  } else if (piece.empty() || piece == text) {
    *why = Description(*re);
  } else {
    *why = Description(*re) + ": " + Shortened(piece);
  }
  return nullptr;
}

}  // namespace dizez::tool
