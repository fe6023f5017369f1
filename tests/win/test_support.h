// Fixtures shared by the desktop tests: the scratch files every test
// program uses, and a fresh set of fault switches for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/scratch.h"
#include "win/desktop.h"
#include "win/syscall_faults.h"
#include "win/testing.h"
#include "win/ui.h"

namespace wintest {

using dizez_test::ReadFile;
using dizez_test::TempDir;
using dizez_test::WriteFile;

// Every test starts and ends with no fault armed and nothing left open.
class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    win::fault::Reset();
    win::sys::Reset();
    files_ = win::diag::OpenFiles();
    blocks_ = win::diag::LiveBlocks();
  }
  void TearDown() override {
    win::fault::Reset();
    win::sys::Reset();
    win::ui::SetFace(nullptr);
    EXPECT_EQ(win::diag::OpenFiles(), files_) << "a file handle was left open";
    EXPECT_EQ(win::diag::LiveBlocks(), blocks_) << "a memory block was left allocated";
  }

  TempDir dir_;

 private:
  size_t files_ = 0;
  size_t blocks_ = 0;
};

}  // namespace wintest
