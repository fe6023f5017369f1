// Parsing the scripted answers of `dizez run --answers`.
#include "answers.h"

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

int AnswerOf(const std::string& item) {
  const std::string word = ascii::Lowered(item);
  for (const AnswerName& answer : kAnswers) {
    if (word == answer.name || word == std::to_string(answer.code)) return answer.code;
  }
  return 0;
}

}  // namespace

std::vector<int> ParseAnswers(const std::string& list) {
  std::vector<int> answers;
  if (ascii::Trimmed(list).empty()) return answers;
  size_t start = 0;
  int position = 1;
  for (;;) {
    const size_t comma = list.find(',', start);
    const std::string item(ascii::Trimmed(list.substr(start, comma - start)));
    const int code = AnswerOf(item);
    if (code == 0) {
      throw UsageError("--answers: item " + std::to_string(position) + " \"" + item +
                       "\" is not an answer; use ok, cancel, abort, retry, ignore, yes, no "
                       "or 1 to 7");
    }
    answers.push_back(code);
    if (comma == std::string::npos) break;
    start = comma + 1;
    ++position;
  }
  return answers;
}

}  // namespace dizez::tool
