// Scratch files for every test program: a temporary directory removed with
// its content, and whole-file reads and writes. Needs nothing of the system
// under test, so the desktop's and the tool's tests use it as well.
#pragma once

#include <string>

namespace dizez_test {

// A fresh directory under the system's temporary directory, removed with
// its content on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Root() const { return root_; }
  // The path of name inside the directory (the file need not exist).
  std::string Path(const std::string& name) const { return root_ + "/" + name; }

 private:
  std::string root_;
};

// The whole file; throws std::runtime_error when it cannot be read.
std::string ReadFile(const std::string& path);
// Replaces the file's content; throws std::runtime_error on failure.
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace dizez_test
