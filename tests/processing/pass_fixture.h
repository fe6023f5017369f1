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
#include "support/recording_face.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace processing_test {

using dizez_test::RecordingFace;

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
