// Temporary directories and whole-file reads and writes for tests.
#include "support/scratch.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dizez_test {

// Gives each test its own directory and moves whole files as raw bytes. mkdtemp overwrites the X's
// of pattern in place, so pattern holds the real name only after the call, and root_ is set from
// it then.
TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dizez-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  root_ = pattern;
}

TempDir::~TempDir() {
  // The error_code overload reports failure without throwing, as a throw from a destructor would
  // end the program.
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffered bytes first, so the check below also sees a write that fails
  // late.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace dizez_test
