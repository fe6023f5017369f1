// Property pop-ups: the control's window is shown, the desktop's messages
// run its dialog through the host, and the host destroys what is left.
#include "vbhost/gauge.h"

namespace gauge {
namespace {

using dizez::Error;
using dizez::FaceKind;

class HostPopups : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The base class starts a run-mode task, which is replaced here because the pop-ups are tried
    // at design time. The windows are counted after placing the control, so that only those left
    // by a pop-up make a difference.
    Remake(dizez::Mode::Design);
    placed = &form().AddControl("Gauge");
    windows = win::diag::LiveWindows();
  }
  void Script(FaceKind kind, std::vector<std::string> actions) {
    dizez::SetUserInterface({kind, {}, std::move(actions), false, nullptr});
  }

  dizez::Control* placed = nullptr;
  size_t windows = 0;
};

TEST_F(HostPopups, PopupRunsItsDialogThenIsDestroyed) {
  struct Case {
    FaceKind kind;
    std::vector<std::string> actions;
    bool selfDestroying;
    int result;
  };
  // The scripted answers end the dialog with 9 or 2, the third case lets the window destroy
  // itself, and the last has no user interface, so the dialog call gives -1.
  for (const Case& c :
       {Case{FaceKind::Scripted, {"ok"}, false, kDialogOk},
        Case{FaceKind::Scripted, {"close"}, false, kDialogClosed},
        Case{FaceKind::Scripted, {"ok"}, true, kDialogOk}, Case{FaceKind::None, {}, false, -1}}) {
    Script(c.kind, c.actions);
    Seen().popupOnce = c.selfDestroying;
    Seen().popupsDestroyed = 0;
    Seen().dialogResult = 0;
    EXPECT_TRUE(placed->OpenPropertyPopup("Label"));
    EXPECT_EQ(Seen().dialogResult, c.result);
    // Without an interface nothing new is recorded, and the parameter still held is that of an
    // earlier case.
    if (c.result != -1) {
      EXPECT_EQ(Seen().dialogParam, kDialogParam);
    }
    // One destruction whoever did it: neither a window left over nor one destroyed twice.
    EXPECT_EQ(Seen().popupsDestroyed, 1);
    EXPECT_FALSE(win::IsWindow(Seen().lastPopup));
    EXPECT_EQ(win::diag::LiveWindows(), windows);
  }
}

TEST_F(HostPopups, PropertyWithoutPopupGivesNoWindow) {
  EXPECT_FALSE(placed->OpenPropertyPopup("Count"));
  EXPECT_EQ(Seen().dialogResult, 0);
  EXPECT_THROW(placed->OpenPropertyPopup("Colour"), Error);
}

TEST_F(HostPopups, PopupThatCannotBeMadeGivesNoWindow) {
  // The first window creation from here on fails, so the procedure answers the pop-up message with
  // 0.
  win::fault::FailNth(win::fault::Service::CreateWindow, 1);
  EXPECT_FALSE(placed->OpenPropertyPopup("Label"));
  EXPECT_EQ(win::diag::LiveWindows(), windows);
}

}  // namespace
}  // namespace gauge
