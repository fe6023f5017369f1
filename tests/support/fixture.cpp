// The control library for tests and the host task fixture around one
// placed control.
#include "support/fixture.h"

#include "control/control.h"
#include "library/library.h"
#include "win/syscall_faults.h"

namespace dizez_test {

std::shared_ptr<dizez::Library> ControlLibrary() {
  // Kept until the process ends, so that no exit routine runs during the
  // static destruction of the desktop's state.
  static auto* library = new std::shared_ptr<dizez::Library>(dizez::RegisterStaticLibrary(
      kModuleName, dizez::StaticEntryPoints{LibMain, VBINITCC, VBTERMCC, WEP, &kLibraryResources}));
  return *library;
}

void ControlTest::SetUp() {
  win::fault::Reset();
  win::sys::Reset();
  faultsAtStart_ = dizez::Host::Faults();
  handlesAtStart_ = LiveHandles();
  Answers({});
  dizez::HostOptions options;
  options.mode = Mode();
  options.checkRecordPointers = true;  // a record pointer kept too long is caught
  host_ = std::make_unique<dizez::Host>(options);
  host_->Use(ControlLibrary());
  form_ = &host_->CreateForm("Form1");
  ctl_ = &form_->AddControl("DIzez", "DIzez1");
}

void ControlTest::TearDown() {
  win::fault::Reset();
  win::sys::Reset();
  ctl_ = nullptr;
  form_ = nullptr;
  host_.reset();
  win::ui::SetFace(win::ui::MakeNoFace());
  face_.reset();
  EXPECT_EQ(dizez::Host::Faults(), faultsAtStart_)
      << "the host caught a fault; the last: " << dizez::Host::LastFault();
  EXPECT_EQ(LiveHandles(), handlesAtStart_) << "host strings outlived the host task";
}

void ControlTest::Answers(std::vector<int> answers, std::vector<std::string> dialogActions) {
  face_ = std::make_shared<win::ui::ScriptedFace>(std::move(answers), std::move(dialogActions),
                                                  win::ui::MakeNoFace(), nullptr);
  win::ui::SetFace(face_);
}

std::string ControlTest::FaceError() {
  return face_ ? face_->TakeError() : std::string();
}

size_t ControlTest::LiveHandles() {
  return dizez::Host::LiveStrings() + dizez::Host::LiveLanguageStrings();
}

}  // namespace dizez_test
