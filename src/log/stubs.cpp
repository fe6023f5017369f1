// Placeholder until the log writers are written.
#include "log/log.h"

// Answers log calls without touching a file: opening fails, texts are blank, both writers return
// 1.
win::HFILE OpenLogFile(const char*) {
  return win::HFILE_ERROR;
}
void FormatTimestamp(char out[kTimestampSize]) {
  // Blanks fill the whole array, leaving no terminator.
  for (size_t i = 0; i < kTimestampSize; ++i) out[i] = ' ';
}
const char* AnswerName(int) {
  return "      ";
}
int16_t WriteTextLog(HCTL, const char*, int16_t) {
  return 1;
}
int16_t WriteCommaLog(HCTL, const char*, int16_t) {
  return 1;
}
