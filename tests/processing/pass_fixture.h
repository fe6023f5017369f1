// What the processing tests share: a control on a run-mode host, a face that
// records every box it is asked to show, message tables written by the test
// and the log read back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dizez/host.h"
#include "record/errctl.h"
#include "record/hoststr.h"
#include "support/fixture.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace processing_test {

// One box as the desktop was asked to show it.
struct BoxSeen {
  std::string text;
  std::string caption;
  win::UINT style;
};

// Records each box and beep, then lets the scripted face answer: an answer
// the box does not offer answers 0 and is kept as the scripted face's error.
class RecordingFace : public win::ui::Face {
 public:
  explicit RecordingFace(std::vector<int> answers)
      : scripted_(std::make_shared<win::ui::ScriptedFace>(
            std::move(answers), std::vector<std::string>{}, win::ui::MakeNoFace(), nullptr)) {}

  int ShowMessageBox(const win::ui::MessageBoxRequest& request) override {
    boxes.push_back(BoxSeen{request.text, request.caption, request.style});
    sequence.push_back("box");
    return scripted_->ShowMessageBox(request);
  }
  void Beep(win::UINT type) override {
    sequence.push_back("beep " + std::to_string(type));
    scripted_->Beep(type);
  }
  bool RunDialog(win::ui::DialogSession& session) override { return scripted_->RunDialog(session); }

  std::string TakeError() { return scripted_->TakeError(); }
  size_t AnswersLeft() const { return scripted_->AnswersLeft(); }

  std::vector<BoxSeen> boxes;
  // "beep <type>" and "box", in the order they came.
  std::vector<std::string> sequence;

 private:
  std::shared_ptr<win::ui::ScriptedFace> scripted_;
};

class PassTest : public dizez_test::ControlTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The boxes are answered from answers, in order; then none can be shown.
  RecordingFace& Script(std::vector<int> answers);
  RecordingFace& Face() { return *face_; }

  // Writes a table of these messages after a valid header and points the
  // control at it, enabled.
  void UseTable(const std::vector<dizez_test::TableRow>& rows);
  // Sends log entries to a fresh file in the test's directory: 0 text,
  // 1 comma-delimited.
  void LogTo(int format);
  std::string LogPath() const;
  // The log file's bytes; "" when it does not exist.
  std::string Log() const;

  // Sets ErrorNumber at run time: the trigger that runs the pass.
  void Raise(int number);

  // The control's record, for the values application code cannot read.
  ErrCtlData& Record();
  std::string MessageProperty();

  // The handlers of the two events: each records what it received, then
  // runs then (when given).
  using Then = std::function<void(dizez::Control&, dizez::EventArgs&)>;
  void OnTrap(Then then);
  void OnLogSet(Then then);

  // ErrorTrap's arguments as a handler received them.
  struct TrapSeen {
    int64_t number;
    int64_t level;
    std::string message;
    int64_t action;
  };
  std::vector<TrapSeen> traps;
  int logSets = 0;

 private:
  std::shared_ptr<RecordingFace> face_;
};

}  // namespace processing_test
