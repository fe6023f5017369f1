// A control module that has a start-up routine but none of the host's
// entry points, for the loader's missing-entry error.
extern "C" __attribute__((visibility("default"))) int LibMain(unsigned short, unsigned short,
                                                              unsigned short, const char*) {
  return 1;
}
