// Modal dialogs run end to end: a registered module's template, a dialog
// procedure, and each face pressing OK, Cancel or closing.
#include <string>
#include <vector>

#include "test_dialog.h"
#include "test_support.h"
#include "ui_test_support.h"

namespace {

using namespace win;
using wintest::Capture;
using wintest::Typed;

// Differs from the OK and Cancel results, so the value a dialog returns tells which path ended it.
constexpr int kClosed = 3;
constexpr LPARAM kParam = 0x5eed;

struct Heard {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Heard&) const = default;
};

// File-level state, because a dialog procedure is a plain function that cannot capture a test's
// locals. SetUp clears it for each test; a test that runs several dialogs and compares the list
// must clear it between runs.
std::vector<Heard> heard;
bool endAtInit = false;

// Ends on OK (1), Cancel (2) and WM_CLOSE (3); hears everything.
INT_PTR CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Recorded before the switch, so the message that ends the dialog is in the list too.
  heard.push_back({message, wParam, lParam});
  switch (message) {
    case WM_INITDIALOG:
      if (endAtInit) EndDialog(dialog, 42);
      return TRUE;
    case WM_COMMAND:
      if (wParam == wintest::kOkId || wParam == wintest::kCancelId) {
        EndDialog(dialog, wParam);
        return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, kClosed);
      return TRUE;
    default:
      return FALSE;
  }
}

// Hears everything and ends nothing.
INT_PTR CALLBACK StubbornDialogProc(HWND, UINT message, WPARAM wParam, LPARAM lParam) {
  heard.push_back({message, wParam, lParam});
  return FALSE;
}

class DialogsTest : public wintest::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    heard.clear();
    endAtInit = false;
    // Counted before any dialog runs, so TearDown can tell whether a test left a window behind,
    // including tests where the dialog failed.
    windows_ = diag::LiveWindows();
    module_ = RegisterModule("DIALOGTEST", "/opt/app/dialogtest", &wintest::kTestResourceTable);
    ASSERT_NE(module_, 0);
  }
  void TearDown() override {
    EXPECT_EQ(diag::LiveWindows(), windows_) << "the dialog window is gone";
    DesktopTest::TearDown();
  }
  int Run(DLGPROC proc = TestDialogProc, const char* name = "TESTDLG") {
    return DialogBoxParam(module_, name, 0, proc, kParam);
  }
  // Installs the face and also returns it, so a test can ask it for its error once the dialog has
  // ended. The empty vector is the constructor's first argument; only the actions matter to these
  // tests.
  static std::shared_ptr<ui::ScriptedFace> Scripted(std::vector<std::string> actions,
                                                    std::shared_ptr<ui::Face> fallback = nullptr,
                                                    FILE* trace = nullptr) {
    auto face = std::make_shared<ui::ScriptedFace>(std::vector<int>{}, std::move(actions),
                                                   std::move(fallback), trace);
    ui::SetFace(face);
    return face;
  }

  HINSTANCE module_ = 0;
  size_t windows_ = 0;
};

TEST_F(DialogsTest, ScriptedActionsPressOkOrClose) {
  struct {
    std::vector<std::string> actions;
    int result;
    // In the second run "OK" shows that case does not matter, and "close" is never reached because
    // the dialog has already ended.
    std::vector<Heard> after;  // what follows WM_INITDIALOG, WM_DESTROY left out
  } const kRuns[] = {
      {{"ok"}, wintest::kOkId, {{WM_COMMAND, wintest::kOkId, 0}}},
      {{"OK", "close"}, wintest::kOkId, {{WM_COMMAND, wintest::kOkId, 0}}},
      {{"close"}, kClosed, {{WM_CLOSE, 0, 0}}},
      {{}, kClosed, {{WM_CLOSE, 0, 0}}},  // no action left and no fallback: closed
  };
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.actions.empty() ? "none" : run.actions.front());
    heard.clear();
    auto face = Scripted(run.actions);
    EXPECT_EQ(Run(), run.result);
    std::vector<Heard> expected{{WM_INITDIALOG, 0, kParam}};
    expected.insert(expected.end(), run.after.begin(), run.after.end());
    // Each run finishes with WM_DESTROY, whichever action ended the dialog.
    expected.push_back({WM_DESTROY, 0, 0});
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(face->TakeError(), "");
  }
}

TEST_F(DialogsTest, AnUnknownScriptedActionIsAnErrorAndCloses) {
  auto face = Scripted({"press"});
  EXPECT_EQ(Run(), kClosed);
  EXPECT_EQ(face->TakeError(),
            "scripted dialog action \"press\" is not known; the actions are ok and close");
}

TEST_F(DialogsTest, TheFallbackFaceTakesOverWhenTheActionsRunOut) {
  Typed in("c\n");
  Capture out;
  auto face = Scripted({}, ui::MakeTerminalFace(in.file(), out.file()));
  EXPECT_EQ(Run(), wintest::kCancelId);
  EXPECT_NE(out.Text().find("[ Cancel ]"), std::string::npos) << out.Text();
}

TEST_F(DialogsTest, TheScriptedFaceTracesTheDialogAndItsActions) {
  Capture trace;
  Scripted({"ok"}, nullptr, trace.file());
  EXPECT_EQ(Run(), wintest::kOkId);
  EXPECT_EQ(trace.Text(), "dialog \"Testing\"\n" + ui::RenderDialog(wintest::kTestDialog) +
                              "  action: ok (command 1)\n");
}

// An empty line presses the default button, while no input at all closes the dialog. A line that
// is not understood, such as "what", is skipped and the next one is read. Short and full answers
// both work.
TEST_F(DialogsTest, TheTerminalFaceReadsKeysAndLines) {
  struct {
    const char* typed;
    int result;
  } const kInputs[] = {
      {"\n", wintest::kOkId},         {"o\n", wintest::kOkId}, {"Cancel\n", wintest::kCancelId},
      {"close\n", kClosed},           {"q\n", kClosed},        {"", kClosed},
      {"what\nok\n", wintest::kOkId},
  };
  for (const auto& input : kInputs) {
    SCOPED_TRACE(input.typed);
    Typed in(input.typed);
    Capture out;
    ui::SetFace(ui::MakeTerminalFace(in.file(), out.file()));
    EXPECT_EQ(Run(), input.result);
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(out.Text().rfind(ui::RenderDialog(wintest::kTestDialog), 0), 0u)
        << "the dialog is drawn first";
  }
}

TEST_F(DialogsTest, ADialogThatCannotRunAnswersMinusOne) {
  // The none face cannot show it, after WM_INITDIALOG.
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(heard, (std::vector<Heard>{{WM_INITDIALOG, 0, kParam}, {WM_DESTROY, 0, 0}}));

  heard.clear();
  // The single "ok" also checks that the failed calls below never reach the face: if one of them
  // used it up, the last Run would close with 3 instead of returning OK.
  Scripted({"ok"});
  EXPECT_EQ(Run(TestDialogProc, "NOSUCHDLG"), -1);
  EXPECT_EQ(DialogBoxParam(0x4321, "TESTDLG", 0, TestDialogProc, 0), -1);
  EXPECT_EQ(Run(nullptr), -1);
  // Makes the next dialog fail once; the Run after it goes through normally.
  fault::FailNth(fault::Service::Dialog, 1);
  EXPECT_EQ(Run(), -1);
  EXPECT_TRUE(heard.empty()) << "nothing is sent to the procedure";
  EXPECT_EQ(Run(), wintest::kOkId) << "the next one runs";
}

TEST_F(DialogsTest, ADialogEndedAtInitialisationIsNotShown) {
  endAtInit = true;
  // The action must stay unused. Had the dialog been shown, WM_CLOSE would appear in the list.
  auto face = Scripted({"close"});
  EXPECT_EQ(Run(), 42);
  EXPECT_EQ(heard, (std::vector<Heard>{{WM_INITDIALOG, 0, kParam}, {WM_DESTROY, 0, 0}}));
}

// The procedure ignores both scripted actions. With the script used up and no fallback, one more
// WM_CLOSE is sent; when that is ignored too, the call returns -1 instead of looping forever, and
// the window is still destroyed.
TEST_F(DialogsTest, ADialogThatNeverEndsGivesUp) {
  Scripted({"ok", "close"});
  EXPECT_EQ(Run(StubbornDialogProc), -1);
  EXPECT_EQ(heard, (std::vector<Heard>{{WM_INITDIALOG, 0, kParam},
                                       {WM_COMMAND, wintest::kOkId, 0},
                                       {WM_CLOSE, 0, 0},
                                       {WM_CLOSE, 0, 0},
                                       {WM_DESTROY, 0, 0}}));
}

// Zero and a handle that belongs to no dialog are both refused with FALSE.
TEST_F(DialogsTest, EndDialogNeedsARunningDialog) {
  EXPECT_EQ(EndDialog(0, 1), FALSE);
  EXPECT_EQ(EndDialog(0x4321, 1), FALSE);
}

}  // namespace
