// Fixtures shared by the desktop tests: a scratch directory, whole-file
// reads and writes, and a fresh set of fault switches for every test.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "win/win.h"

namespace wintest {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "win-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every test starts and ends with no fault armed and nothing left open.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::fault::Reset();
    files_ = win::diag::OpenFiles();
    blocks_ = win::diag::LiveBlocks();
  }
  void TearDown() override {
    win::fault::Reset();
    win::ui::SetFace(nullptr);
    EXPECT_EQ(win::diag::OpenFiles(), files_) << "a file handle was left open";
    EXPECT_EQ(win::diag::LiveBlocks(), blocks_) << "a memory block was left allocated";
  }

  ScratchDir dir_;

 private:
  size_t files_ = 0;
  size_t blocks_ = 0;
};

}  // namespace wintest
