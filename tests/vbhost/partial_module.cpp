// A loadable module for the loader tests, "VBPARTIAL", that lacks the host
// initialisation entry point.
#include "host/vbapi.h"

extern "C" __attribute__((visibility("default"))) int LibMain(HINSTANCE, uint16_t, uint16_t,
                                                              const char*) {
  return 1;
}

extern "C" __attribute__((visibility("default"))) void VBTERMCC() {}
