// When an entry names the user's answer, and which six bytes name it: the
// cases both log writers are tried with.
#pragma once

#include <cctype>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "log_fixture.h"

namespace log_test {

// One row of the answer table. The writer gets action as its argument, while number, level and
// response go into the record. The name in expected is padded with blanks to six bytes, as in "OK
// ".
struct AnswerCase {
  const char* what;
  int16_t number;
  int16_t action;
  int16_t level;
  int16_t response;
  std::string expected;  // the six-byte name, or the log-only text
};

// GoogleTest finds this overload through the namespace of AnswerCase and prints the description in
// failure messages instead of the raw bytes.
inline void PrintTo(const AnswerCase& c, std::ostream* out) {
  *out << c.what;
}

// A log-only row differs from a naming row in as little as one input: levels 59 and 60 sit on
// either side of the limit, and number 0 is tried at level 30, where the level alone would still
// name the answer.
inline std::vector<AnswerCase> AnswerCases() {
  const std::string logOnly(kLogOnlyText);
  return {
      {"level 59 names the answer", 1042, kActionDefault, 59, 2, "CANCEL"},
      {"level 60 is log only", 1042, kActionDefault, 60, 2, logOnly},
      {"level 99 is log only", 1042, kActionDefault, 99, 1, logOnly},
      {"level 100 is log only", 1042, kActionDefault, 100, 1, logOnly},
      {"negative level names the answer", 1042, kActionDefault, -1, 7, "NO    "},
      {"lowest level names the answer", 1042, kActionDefault, -32768, 1, "OK    "},
      {"action 2 is log only", 1042, kActionLogOnly, 5, 1, logOnly},
      {"number 0 is log only", 0, kActionDefault, 30, 4, logOnly},
      {"negative number names the answer", -3, kActionDefault, 30, 3, "ABORT "},
      {"action 3 names the answer", 1042, kActionNoLog, 30, 5, "IGNORE"},
      {"action 0 names the answer", 1042, kActionCancel, 12, 6, "YES   "},
      {"another action names the answer", 1042, 9, 22, 4, "RETRY "},
      {"no answer (code 0)", 1042, kActionDefault, 40, 0, "NONE  "},
      {"code 8 has no name", 1042, kActionDefault, 40, 8, "NONE  "},
      {"negative code has no name", 1042, kActionDefault, 40, -1, "NONE  "},
  };
}

// GoogleTest allows only letters, digits and underscores here and needs unique names, so two
// descriptions must not differ in punctuation alone. "no answer (code 0)" becomes
// "no_answer__code_0_".
inline std::string AnswerCaseName(const testing::TestParamInfo<AnswerCase>& info) {
  std::string name;
  for (const char* c = info.param.what; *c != '\0'; ++c) {
    // The cast matters because isalnum is undefined for a negative char.
    name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
  }
  return name;
}

}  // namespace log_test
