// The host task fixture around one placed control.
#include "support/fixture.h"

#include "vbhost/testing.h"
#include "win/syscall_faults.h"

namespace dizez_test {

void ControlTest::SetUp() {
  win::fault::Reset();
  win::sys::Reset();
  // Both counts are taken before the host task exists, so that TearDown can compare them once it
  // is gone.
  faultsAtStart_ = dizez::diag::Faults();
  handlesAtStart_ = LiveHandles();
  Answers({});
  TaskSettings settings;
  settings.mode = Mode();
  task_ = std::make_unique<HostTask>(settings);
}

void ControlTest::TearDown() {
  // Planned failures are cleared first, so that they cannot strike while the task is being
  // destroyed.
  win::fault::Reset();
  win::sys::Reset();
  // The task ends while the scripted face is still in place, and before the counts are read:
  // strings it holds would otherwise count as leaked.
  task_.reset();
  win::ui::SetFace(win::ui::MakeNoFace());
  face_.reset();
  EXPECT_EQ(dizez::diag::Faults(), faultsAtStart_)
      << "the host caught a fault; the last: " << dizez::diag::LastFault();
  EXPECT_EQ(LiveHandles(), handlesAtStart_) << "host strings outlived the host task";
}

void ControlTest::Answers(std::vector<int> answers, std::vector<std::string> dialogActions) {
  // A new face replaces the old one, and an error not yet taken with FaceError is lost with it.
  face_ = std::make_shared<win::ui::ScriptedFace>(std::move(answers), std::move(dialogActions),
                                                  win::ui::MakeNoFace(), nullptr);
  win::ui::SetFace(face_);
}

std::string ControlTest::FaceError() {
  return face_ ? face_->TakeError() : std::string();
}

size_t ControlTest::LiveHandles() {
  return dizez::diag::LiveStrings() + dizez::diag::LiveLanguageStrings();
}

}  // namespace dizez_test
