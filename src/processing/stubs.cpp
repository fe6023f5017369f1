// Placeholder until the processing pass is written.
#include "processing/processing.h"

int ActivePasses() {
  return 0;
}
void ProcessError(HCTL, HWND) {}
void ComposeMessage(HCTL, int16_t) {}
int16_t BoxStyleForLevel(int16_t) {
  return 16;
}
