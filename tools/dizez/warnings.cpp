// Warnings on standard error.
#include "warnings.h"

#include <cstdio>

#include "dizez/host.h"

namespace dizez::tool {
namespace {

bool g_quietWarnings = false;

}  // namespace

void SetQuiet(bool quiet) {
  g_quietWarnings = quiet;
}

void Warn(const std::string& text) {
  if (g_quietWarnings) return;
  std::fflush(stdout);  // in order with what the script printed
  std::fprintf(stderr, "dizez: warning: %s\n", text.c_str());
  std::fflush(stderr);
}

void WarnForTheHost() {
  SetWarningHandler([](const std::string& text) { Warn(text); });
}

}  // namespace dizez::tool
