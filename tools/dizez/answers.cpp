// Parsing the scripted answers of `dizez run --answers`.
#include "answers.h"

#include <algorithm>
#include <string_view>

#include "common/ascii.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// The standard message-box answers, by code.
struct AnswerName {
  int code;
  const char* name;
};
constexpr AnswerName kAnswers[] = {{1, "ok"},     {2, "cancel"}, {3, "abort"}, {4, "retry"},
                                   {5, "ignore"}, {6, "yes"},    {7, "no"}};

// The code of an item that names an answer (in any case) or gives its code
// as one digit; 0 for any other. Nothing is made: a long list of answers
// (one for each box a run shows) is read at once.
int AnswerOf(std::string_view item) {
  for (const AnswerName& answer : kAnswers) {
    if (ascii::EqualFolded(item, answer.name)) return answer.code;
    if (item.size() == 1 && item[0] == static_cast<char>('0' + answer.code)) return answer.code;
  }
  return 0;
}

}  // namespace

std::vector<int> ParseAnswers(const std::string& list) {
  std::vector<int> answers;
  const std::string_view all(list);
  if (ascii::Trimmed(all).empty()) return answers;
  answers.reserve(static_cast<size_t>(std::count(all.begin(), all.end(), ',')) + 1);
  size_t start = 0;
  int position = 1;
  for (;;) {
    const size_t comma = all.find(',', start);
    const std::string_view item = ascii::Trimmed(all.substr(start, comma - start));
    const int code = AnswerOf(item);
    if (code == 0) {
      throw UsageError("--answers: item " + std::to_string(position) + " \"" + Shortened(item) +
                       "\" is not an answer; use ok, cancel, abort, retry, ignore, yes, no "
                       "or 1 to 7");
    }
    answers.push_back(code);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
    ++position;
  }
  return answers;
}

}  // namespace dizez::tool
