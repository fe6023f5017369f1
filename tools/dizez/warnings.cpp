// Warnings on standard error.
#include "warnings.h"

#include <cstdio>

#include "dizez/host.h"

namespace dizez::tool {
namespace {

bool quietWarnings = false;

}  // namespace

void SetQuiet(bool quiet) {
  quietWarnings = quiet;
}

void Warn(const std::string& text) {
  if (quietWarnings) return;
  std::fflush(stdout);  // in order with what the script printed
  std::fprintf(stderr, "dizez: warning: %s\n", text.c_str());
  std::fflush(stderr);
}

void WarnForTheHost() {
  SetWarningHandler([](const std::string& text) { Warn(text); });
}

}  // namespace dizez::tool
