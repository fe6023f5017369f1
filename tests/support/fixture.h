// Test fixtures for every room: a host task in run (or design) mode with
// form "Form1" and control "DIzez1" (support/harness.h), temporary
// directories, files and message tables built in the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dizez/host.h"
#include "host/vbapi.h"
#include "support/harness.h"
#include "support/scratch.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace dizez_test {

// A host task with the control placed: form "Form1", control "DIzez1" of
// class "DIzez". Message boxes are answered from a script (none at start:
// a box answers 0). Fails the test when the host caught a fault, or when
// host strings outlive the task.
class ControlTest : public ::testing::Test {
 protected:
  explicit ControlTest(dizez::Mode mode = dizez::Mode::Run) : mode_(mode) {}
  // The mode of the host task; a test class may override it.
  virtual dizez::Mode Mode() const { return mode_; }

  void SetUp() override;
  void TearDown() override;

  dizez::Host& host() { return task_->host(); }
  dizez::Form& form() { return task_->form(); }
  dizez::Control& ctl() { return task_->ctl(); }
  HCTL hctl() { return task_->hctl(); }

  // Scripts the answers of the next message boxes (codes 1 to 7) and the
  // actions of the next dialogs ("ok", "close"); replaces the script so far.
  void Answers(std::vector<int> answers, std::vector<std::string> dialogActions = {});
  // The first error of the scripted face (an answer a box did not offer).
  std::string FaceError();
  // Live host strings and language strings of the process.
  static size_t LiveHandles();

  TempDir dir;

 private:
  dizez::Mode mode_;
  std::unique_ptr<HostTask> task_;
  std::shared_ptr<win::ui::ScriptedFace> face_;
  size_t faultsAtStart_ = 0;
  size_t handlesAtStart_ = 0;
};

}  // namespace dizez_test
