// Test fixtures for every room: the control library registered once per
// process, a host task in run (or design) mode with form "Form1" and control
// "DIzez1", temporary directories, files and message tables built in the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dizez/host.h"
#include "host/vbapi.h"
#include "support/scratch.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace dizez_test {

// The control linked into the test program, registered as "RAZIZ100" once
// per process and kept for the life of the process.
std::shared_ptr<dizez::Library> ControlLibrary();

// One message of a table file.
struct TableRow {
  int16_t number;
  int16_t level;
  std::string text;  // at most 200 bytes; exactly 200 fill the field
};
// The bytes of a message table: the header record "JX DIZ entry." (or, when
// validHeader is false, a header that fails the check), then one 204-byte
// record per row, little-endian, texts zero-padded.
std::string TableBytes(const std::vector<TableRow>& rows, bool validHeader = true);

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

  dizez::Host& host() { return *host_; }
  dizez::Form& form() { return *form_; }
  dizez::Control& ctl() { return *ctl_; }
  HCTL hctl() { return ctl_->Handle(); }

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
  std::unique_ptr<dizez::Host> host_;
  dizez::Form* form_ = nullptr;
  dizez::Control* ctl_ = nullptr;
  std::shared_ptr<win::ui::ScriptedFace> face_;
  size_t faultsAtStart_ = 0;
  size_t handlesAtStart_ = 0;
};

}  // namespace dizez_test
