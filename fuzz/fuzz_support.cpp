// The fuzz targets' host task and scratch file.
#include "fuzz_support.h"

#include <cstdio>
#include <cstdlib>

#include "vbhost/testing.h"

namespace fuzz {

namespace {

// Removed at exit, while the host task stays.
const dizez_test::TempDir& ScratchDir() {
  static const dizez_test::TempDir dir;
  return dir;
}

}  // namespace

Harness& Harness::Get() {
  // Kept for the life of the process, like the library it uses.
  static Harness* harness = new Harness();
  return *harness;
}

Harness::Harness() : input_(ScratchDir().Path("input")) {}

void Harness::WriteInput(const uint8_t* data, size_t size) const {
  std::FILE* file = std::fopen(input_.c_str(), "wb");
  if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) ||
      std::fclose(file) != 0) {
    std::perror(input_.c_str());
    std::abort();
  }
}

void Disagree(const char* what, long detail) {
  std::fprintf(stderr, "disagreement: %s (%ld)\n", what, detail);
  std::abort();
}

void CheckHostQuiet() {
  if (dizez::diag::Faults() != 0) {
    std::fprintf(stderr, "host fault: %s\n", dizez::diag::LastFault().c_str());
    std::abort();
  }
}

}  // namespace fuzz
