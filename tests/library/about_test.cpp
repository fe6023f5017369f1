// The About box from the About... property at design time: the hidden
// pop-up window, its posted WM_USER, the modal dialog and the one
// library-wide open flag.
#include <memory>

#include "../control/errctl_fixture.h"
#include "support/recording_face.h"

namespace {

using dizez_test::RecordUserInterface;
using errctl_test::ErrCtlTest;
namespace fault = win::fault;

// Opens the About box in two ways: through OpenPropertyPopup, which runs the whole path, and
// through RequestPopup, after which a test sends the window's messages by hand. A recording face
// answers the dialog with scripted actions and keeps what was shown. The tests share
// g_control.aboutPopupOpen, which is 1 while a pop-up window exists, so a test that requests a
// window must also destroy it or later requests get 0.
constexpr char kCaption[] = "About VB Trapwise Custom Control";

// The pop-up request as the host sends it; the window handle or 0.
intptr_t RequestPopup(dizez::Control& control) {
  // Creates the window but shows nothing: the dialog comes only after WM_SHOWWINDOW and a pump of
  // the messages.
  return control.SendMessage(VBM_INITPROPPOPUP, kPosAbout, 0);
}

TEST_F(ErrCtlTest, AboutOpensFromThePropertyAndClosesWithOkOrClose) {
  for (const char* action : {"ok", "close"}) {
    SCOPED_TRACE(action);
    dizez::Control& control = Place(dizez::Mode::Design);
    auto face = RecordUserInterface({}, {action});
    // Counted after the control is placed, so a difference afterwards could come only from the
    // pop-up or its dialog.
    const size_t windows = win::diag::LiveWindows();
    EXPECT_TRUE(control.OpenPropertyPopup("About..."));
    ASSERT_EQ(face->dialogs.size(), 1u);
    EXPECT_EQ(face->dialogs[0].caption, kCaption);
    EXPECT_TRUE(face->dialogs[0].ended);
    EXPECT_EQ(g_control.aboutPopupOpen, 0) << "the window's destruction clears the flag";
    EXPECT_EQ(win::diag::LiveWindows(), windows);
    // And it opens again.
    EXPECT_TRUE(control.OpenPropertyPopup("About..."));
    EXPECT_EQ(face->dialogs.size(), 2u);
  }
}

TEST_F(ErrCtlTest, AboutDialogEndsWithOneOnOkAndOnClose) {
  Place(dizez::Mode::Design);
  for (const char* action : {"ok", "close"}) {
    SCOPED_TRACE(action);
    RecordUserInterface({}, {action});
    // Runs the dialog without the pop-up window. Both ways out give 1, so the result does not tell
    // OK from Close.
    EXPECT_EQ(win::DialogBoxParam(g_control.instance, kAboutDialogName, 0, ABOUTDLGPROC, 0), 1);
  }
}

TEST_F(ErrCtlTest, AboutDialogProcedureHandlesOnlyOkAndClose) {
  struct Row {
    win::UINT message;
    win::WPARAM wParam;
    win::BOOL handled;
  };
  // Each row leaves handled at 0. The fourth carries IDOK in a message other than WM_COMMAND,
  // which shows that the message and the id must both match. The two accepted actions are covered
  // by the test above.
  const Row kRows[] = {
      {win::WM_INITDIALOG, 0, 0},   {win::WM_COMMAND, win::IDCANCEL, 0}, {win::WM_COMMAND, 0, 0},
      {win::WM_USER, win::IDOK, 0}, {win::WM_SHOWWINDOW, 1, 0},
  };
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.message);
    EXPECT_EQ(ABOUTDLGPROC(0, row.message, row.wParam, 0), row.handled);
  }
}

TEST_F(ErrCtlTest, APopupOnlyOpensTheDialogWhenShown) {
  dizez::Control& control = Place(dizez::Mode::Design);
  auto face = RecordUserInterface({}, {"ok"});
  const auto popup = static_cast<HWND>(RequestPopup(control));
  ASSERT_NE(popup, 0);
  EXPECT_EQ(g_control.aboutPopupOpen, 1);

  // A wParam of 0 means the window is being hidden; the pump afterwards shows that nothing was
  // posted.
  win::SendMessage(popup, win::WM_SHOWWINDOW, 0, 0);  // being hidden
  win::PumpMessages();
  EXPECT_TRUE(face->dialogs.empty());

  win::SendMessage(popup, win::WM_SHOWWINDOW, 1, 0);
  EXPECT_TRUE(face->dialogs.empty()) << "the dialog waits for the posted WM_USER";
  // The return value of 1 shows that a single message was waiting, the WM_USER posted on showing.
  EXPECT_EQ(win::PumpMessages(), 1);
  EXPECT_EQ(face->dialogs.size(), 1u);

  EXPECT_TRUE(win::DestroyWindow(popup));
  EXPECT_EQ(g_control.aboutPopupOpen, 0);
}

TEST_F(ErrCtlTest, OnePopupAtATimeForEveryControlOfEveryTask) {
  dizez::Control& first = Place(dizez::Mode::Design);
  dizez::Control& second = form_->AddControl("DIzez");
  dizez::HostOptions options;
  options.checkRecordPointers = true;  // a record pointer kept too long is caught
  options.mode = dizez::Mode::Design;
  dizez::Host otherTask(options);
  otherTask.Use(dizez_test::ControlLibrary());
  dizez::Control& elsewhere = otherTask.CreateForm("Form2").AddControl("DIzez");

  const intptr_t popup = RequestPopup(first);
  ASSERT_GT(popup, 0);
  // Sign extension would turn a handle such as 0x8001 into a negative number and fail the check
  // above; a wider value would fail this one.
  EXPECT_LE(popup, 0xFFFF) << "a 16-bit handle, zero-extended";
  // Taken while the first pop-up is open: a refused request must not leave a second window behind.
  const size_t windows = win::diag::LiveWindows();
  EXPECT_EQ(RequestPopup(first), 0);
  EXPECT_EQ(RequestPopup(second), 0);
  EXPECT_EQ(RequestPopup(elsewhere), 0);
  EXPECT_EQ(win::diag::LiveWindows(), windows);

  // Destroying the window frees the flag for everyone, so a control of the other task may now open
  // its own.
  win::DestroyWindow(static_cast<HWND>(popup));
  const intptr_t next = RequestPopup(elsewhere);
  EXPECT_NE(next, 0);
  win::DestroyWindow(static_cast<HWND>(next));
}

TEST_F(ErrCtlTest, AFailedPopupWindowLeavesLaterRequestsWorking) {
  dizez::Control& control = Place(dizez::Mode::Design);
  // Armed after the control is placed, so that the first creation to fail is the pop-up's own.
  fault::FailNth(fault::Service::CreateWindow, 1);
  EXPECT_EQ(RequestPopup(control), 0);
  EXPECT_EQ(g_control.aboutPopupOpen, 0);
  auto face = RecordUserInterface({}, {"ok"});
  EXPECT_TRUE(control.OpenPropertyPopup("About..."));
  EXPECT_EQ(face->dialogs.size(), 1u);
}

TEST_F(ErrCtlTest, AMissingDialogStillEndsThePopupQuietly) {
  dizez::Control& control = Place(dizez::Mode::Design);
  RecordUserInterface({}, {"ok"});
  fault::FailNth(fault::Service::Dialog, 1);
  // The request still succeeds because the pop-up window itself was made; only its dialog fails,
  // and the window's end clears the flag as usual.
  EXPECT_TRUE(control.OpenPropertyPopup("About..."));
  EXPECT_EQ(g_control.aboutPopupOpen, 0);
}

}  // namespace
