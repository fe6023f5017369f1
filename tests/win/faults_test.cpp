// The fault switches: the n-th call of a service fails once or from then on,
// across services too, as the service's own failure and with no other
// effect; the counters say what happened.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "support/desktop_files.h"
#include "support/recording_face.h"
#include "test_dialog.h"
#include "test_support.h"

namespace {

using namespace win;
using fault::Service;

// The window classes below are registered and removed under this instance and kClass, so both
// values have to match in each pair of calls.
constexpr HINSTANCE kInstance = 0x66;
constexpr const char* kClass = "FaultProbe";
// Differs from the -1 of a dialog that could not run, so getting 7 back proves that the dialog
// procedure ran and ended the dialog itself.
constexpr int kEndedAtInit = 7;

// Shared by both procedures below and zeroed in SetUp. It staying 0 shows that a failed window or
// dialog creation reached neither of them.
int windowMessages = 0;

LRESULT CountingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  ++windowMessages;
  return DefWindowProc(window, message, wParam, lParam);
}

// Ends its dialog as soon as it starts, so that no face is needed.
INT_PTR CALLBACK QuickDialogProc(HWND dialog, UINT message, WPARAM, LPARAM) {
  ++windowMessages;
  // Ending the dialog while it is still being initialised makes DialogBoxParam return kEndedAtInit
  // without waiting for input.
  if (message == WM_INITDIALOG) EndDialog(dialog, kEndedAtInit);
  return TRUE;
}

// Holds one open file, one memory block and one module for the probes to work on. SetUp makes them
// with no fault armed, and TearDown disarms everything before it gives them back.
class FaultsTest : public wintest::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    existing_ = dir_.Path("existing.txt");
    // Ten bytes, which is why a seek to the end answers 10 further down.
    wintest::WriteFile(existing_, "0123456789");
    // Stays open through the test, so one open file is the starting count that the tests compare
    // with.
    file_ = dizez_test::Open(existing_.c_str(), OF_READWRITE);
    block_ = GlobalAlloc(GMEM_DDESHARE, 64);
    module_ = RegisterModule("FAULTPROBE", "/opt/app/faultprobe", &wintest::kTestResourceTable);
    windowMessages = 0;
    // A hundred IDOK answers are more than the message boxes of one test use up.
    ui::SetFace(std::make_shared<ui::ScriptedFace>(std::vector<int>(100, IDOK),
                                                   std::vector<std::string>{}, nullptr, nullptr));
    // Comes last because the open and the allocation above are service calls too. The tests expect
    // counters that start at 0, for example no Open at all after three other calls.
    fault::Reset();
  }
  void TearDown() override {
    // A test may end with a sticky fault for all services still armed. Disarming first keeps it
    // from hitting the close and the other calls below.
    fault::Reset();
    _lclose(file_);
    // GlobalUnlock answers nonzero while locks remain, so this drops the locks a test left before
    // the block is freed.
    while (GlobalUnlock(block_)) {
    }
    GlobalFree(block_);
    DesktopTest::TearDown();
  }

  // One call of a service, true when it succeeded.
  struct Probe {
    Service service;
    // The list is built in a static function, so a probe gets the fixture as an argument and
    // reaches the file, block and module through it.
    std::function<bool(FaultsTest&)> call;
  };
  // The tests arm the second call, so a probe may use up only one call of its service each time it
  // succeeds, and it must leave things ready for the next round. Close is not listed: it cannot be
  // repeated on one handle and has its own test.
  static std::vector<Probe> Probes() {
    return {
        {Service::Open,
         [](FaultsTest& t) {
           // OF_EXIST leaves no open handle behind, so there is nothing to close.
           const HFILE f = dizez_test::Open(t.existing_.c_str(), OF_EXIST);
           return f != HFILE_ERROR;
         }},
        {Service::Read,
         [](FaultsTest& t) {
           char b[2];
           // Going back to 0 makes sure that two bytes are there to read in every round. The seek
           // counts as Seek, so it does not use up the armed Read fault.
           return _llseek(t.file_, 0, FILE_BEGIN) == 0 && _lread(t.file_, b, 2) == 2u;
         }},
        {Service::Write, [](FaultsTest& t) { return _lwrite(t.file_, "xy", 2) == 2u; }},
        {Service::Seek, [](FaultsTest& t) { return _llseek(t.file_, 3, FILE_BEGIN) == 3; }},
        {Service::Alloc,
         [](FaultsTest&) {
           const HGLOBAL b = GlobalAlloc(GMEM_FIXED, 4);
           // GlobalFree answers 0 when it succeeds.
           return b != 0 && GlobalFree(b) == 0;
         }},
        {Service::Lock,
         [](FaultsTest& t) {
           void* p = GlobalLock(t.block_);
           // Only a lock that was given is undone, so the lock count is the same before and after
           // the probe.
           if (p) GlobalUnlock(t.block_);
           return p != nullptr;
         }},
        {Service::MessageBox,
         [](FaultsTest&) { return MessageBox(0, "text", "caption", MB_OK) == IDOK; }},
        {Service::RegisterClass,
         [](FaultsTest&) {
           const WNDCLASS wc{0, CountingProc, 0, 0, kInstance, 0, 0, 0, nullptr, kClass};
           const ATOM atom = RegisterClass(&wc);
           // Without the removal the next round would fail because the name is taken, not because
           // of a fault.
           return atom != 0 && UnregisterClass(kClass, kInstance) == TRUE;
         }},
        {Service::CreateWindow,
         [](FaultsTest&) {
           const WNDCLASS wc{0, CountingProc, 0, 0, kInstance, 0, 0, 0, nullptr, kClass};
           RegisterClass(&wc);
           const HWND window = CreateWindow(kClass, "", 0, 0, 0, 0, 0, 0, 0, kInstance, nullptr);
           // The window has to be gone before its class can be removed. The outcome is kept in a
           // variable so that the class is removed after a failed creation as well.
           const bool made = window != 0 && DestroyWindow(window) == TRUE;
           UnregisterClass(kClass, kInstance);
           return made;
         }},
        {Service::Dialog,
         [](FaultsTest& t) {
           return DialogBoxParam(t.module_, "TESTDLG", 0, QuickDialogProc, 0) == kEndedAtInit;
         }},
        {Service::ModuleFileName,
         [](FaultsTest& t) {
           char path[64];
           return GetModuleFileName(t.module_, path, sizeof path) > 0;
         }},
    };
  }

  std::string existing_;
  HFILE file_ = HFILE_ERROR;
  HGLOBAL block_ = 0;
  HINSTANCE module_ = 0;
};

TEST_F(FaultsTest, TheNthCallFailsOnce) {
  for (const Probe& probe : Probes()) {
    SCOPED_TRACE(fault::NameOf(probe.service));
    fault::Reset();
    fault::FailNth(probe.service, 2);
    EXPECT_TRUE(probe.call(*this));
    EXPECT_FALSE(probe.call(*this));
    EXPECT_TRUE(probe.call(*this));
    // The failed call is the second; the third succeeds because the switch is spent.
    EXPECT_EQ(fault::Injected(), 1u);
    EXPECT_GE(fault::Calls(probe.service), 3u);
  }
}

TEST_F(FaultsTest, AStickyFaultFailsEveryLaterCall) {
  for (const Probe& probe : Probes()) {
    SCOPED_TRACE(fault::NameOf(probe.service));
    fault::Reset();
    fault::FailNth(probe.service, 2, true);
    EXPECT_TRUE(probe.call(*this));
    EXPECT_FALSE(probe.call(*this));
    EXPECT_FALSE(probe.call(*this));
    EXPECT_FALSE(probe.call(*this));
    // Three of the four calls fail: the sticky switch stays on once the second call has come.
    EXPECT_GE(fault::Injected(), 3u);
    fault::Reset();
    EXPECT_TRUE(probe.call(*this)) << "Reset disarms";
  }
}

TEST_F(FaultsTest, FailNthAnyCountsCallsOfAllServices) {
  fault::FailNthAny(3);
  EXPECT_EQ(_llseek(file_, 0, FILE_END), 10);                          // 1: Seek
  EXPECT_NE(GlobalLock(block_), nullptr);                              // 2: Lock
  EXPECT_EQ(_lwrite(file_, "ab", 2), static_cast<UINT>(HFILE_ERROR));  // 3: Write fails
  EXPECT_EQ(_lwrite(file_, "ab", 2), 2u);                              // once only
  EXPECT_EQ(fault::TotalCalls(), 4u);
  EXPECT_EQ(fault::Calls(Service::Write), 2u);
  EXPECT_EQ(fault::Calls(Service::Seek), 1u);
  EXPECT_EQ(fault::Calls(Service::Open), 0u);
  EXPECT_EQ(fault::Injected(), 1u);
  EXPECT_EQ(GlobalUnlock(block_), FALSE);

  fault::Reset();
  EXPECT_EQ(fault::TotalCalls(), 0u);
  EXPECT_EQ(fault::Injected(), 0u);
  // Sticky across services: the first seek passes, the second fails, and then the message box
  // fails as well, although it is the first call of its own service. That makes two injected
  // failures.
  fault::FailNthAny(2, true);
  EXPECT_EQ(_llseek(file_, 0, FILE_BEGIN), 0);
  EXPECT_EQ(_llseek(file_, 0, FILE_BEGIN), HFILE_ERROR);
  EXPECT_EQ(MessageBox(0, "t", "c", MB_OK), 0);
  EXPECT_EQ(fault::Injected(), 2u);
}

TEST_F(FaultsTest, AFailedCallHasNoOtherEffect) {
  const std::string fresh = dir_.Path("fresh.txt");
  fault::FailNth(Service::Open, 1);
  OFSTRUCT of{};
  EXPECT_EQ(OpenFile(fresh.c_str(), &of, OF_CREATE), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, kErrorGeneral);
  EXPECT_FALSE(std::filesystem::exists(fresh)) << "a failed create makes no file";
  // Only file_ from SetUp is open.
  EXPECT_EQ(diag::OpenFiles(), 1u);

  // A switch counts from when it is armed, so 1 always means the very next call of that service
  // here.
  fault::FailNth(Service::Write, 1);
  EXPECT_EQ(_lwrite(file_, "zz", 2), static_cast<UINT>(HFILE_ERROR));
  EXPECT_EQ(_llseek(file_, 0, FILE_CURRENT), 0) << "the position did not move";
  EXPECT_EQ(wintest::ReadFile(existing_), "0123456789");

  fault::FailNth(Service::Read, 1);
  char byte = 0;
  // _hread counts as a Read, just like _lread.
  EXPECT_EQ(_hread(file_, &byte, 1), HFILE_ERROR);
  EXPECT_EQ(_llseek(file_, 0, FILE_CURRENT), 0);

  const size_t blocks = diag::LiveBlocks();
  fault::FailNth(Service::Alloc, 1);
  EXPECT_EQ(GlobalAlloc(GMEM_ZEROINIT, 10), 0);
  EXPECT_EQ(diag::LiveBlocks(), blocks);

  fault::FailNth(Service::Lock, 1);
  EXPECT_EQ(GlobalLock(block_), nullptr);
  EXPECT_EQ(GlobalUnlock(block_), FALSE) << "no lock was counted";

  // Replaces the scripted face with one whose recorded boxes can be looked at afterwards.
  auto face = dizez_test::RecordingFace::Answering(IDOK);
  ui::SetFace(face);
  fault::FailNth(Service::MessageBox, 1);
  EXPECT_EQ(MessageBox(0, "t", nullptr, MB_OK), 0);
  EXPECT_TRUE(face->boxes.empty()) << "the face was not asked";

  const size_t classes = diag::RegisteredClasses();
  const WNDCLASS wc{0, CountingProc, 0, 0, kInstance, 0, 0, 0, nullptr, kClass};
  fault::FailNth(Service::RegisterClass, 1);
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(diag::RegisteredClasses(), classes);

  // The same class now registers, since the switch is spent. It has to exist, so that the creation
  // below fails through the fault and not for want of a class.
  ASSERT_NE(RegisterClass(&wc), 0);
  const size_t windows = diag::LiveWindows();
  fault::FailNth(Service::CreateWindow, 1);
  EXPECT_EQ(CreateWindow(kClass, "", 0, 0, 0, 0, 0, 0, 0, kInstance, nullptr), 0);
  EXPECT_EQ(diag::LiveWindows(), windows);
  EXPECT_EQ(UnregisterClass(kClass, kInstance), TRUE);

  fault::FailNth(Service::Dialog, 1);
  EXPECT_EQ(DialogBoxParam(module_, "TESTDLG", 0, QuickDialogProc, 0), -1);
  EXPECT_EQ(diag::LiveWindows(), windows);
  EXPECT_EQ(windowMessages, 0) << "no message was sent";

  // Filled beforehand, so that a failed call that wrote to the buffer would show.
  char path[64] = "kept";
  fault::FailNth(Service::ModuleFileName, 1);
  EXPECT_EQ(GetModuleFileName(module_, path, sizeof path), 0);
  EXPECT_STREQ(path, "kept");
}

TEST_F(FaultsTest, AFailedCloseStillReleasesTheHandle) {
  fault::FailNth(Service::Close, 1);
  // The injected failure is only in the answer: the open count still falls from 1 to 0. The second
  // close fails because the handle is gone, and it is counted all the same.
  EXPECT_EQ(_lclose(file_), HFILE_ERROR);
  EXPECT_EQ(diag::OpenFiles(), 0u);
  EXPECT_EQ(_lclose(file_), HFILE_ERROR) << "no longer open";
  // TearDown closes file_ once more, and this makes it pass a value that names no handle.
  file_ = HFILE_ERROR;
  EXPECT_EQ(fault::Calls(Service::Close), 2u);
}

TEST_F(FaultsTest, ArmingAgainReplacesTheSwitch) {
  fault::FailNth(Service::Seek, 1);
  // Had the first switch survived, the very next seek would fail. Instead two seeks pass and the
  // third fails.
  fault::FailNth(Service::Seek, 3);
  EXPECT_EQ(_llseek(file_, 0, FILE_BEGIN), 0);
  EXPECT_EQ(_llseek(file_, 0, FILE_BEGIN), 0);
  EXPECT_EQ(_llseek(file_, 0, FILE_BEGIN), HFILE_ERROR);
  fault::FailNth(Service::Seek, 0);  // 0 arms nothing
  EXPECT_EQ(_llseek(file_, 0, FILE_BEGIN), 0);
  // Arming again leaves the call counter running: three seeks before the last FailNth and one
  // after it.
  EXPECT_EQ(fault::Calls(Service::Seek), 4u);
  EXPECT_STREQ(fault::NameOf(Service::ModuleFileName), "ModuleFileName");
}

// A switch that comes due leaves the others armed: each still fails its own
// call, counted from when it was armed.
TEST_F(FaultsTest, SwitchesArmedTogetherEachComeDue) {
  // The three counts run side by side, and a call that fails through one switch still counts for
  // the others. The second Write is also call 2 of any service, so the any-service switch comes
  // due at call 4 and the Seek switch at call 5.
  fault::FailNth(Service::Write, 2);
  fault::FailNthAny(4);
  fault::FailNth(Service::Seek, 2);
  constexpr UINT kFailed = static_cast<UINT>(HFILE_ERROR);
  EXPECT_EQ(_lwrite(file_, "a", 1), 1u);          // any 1
  EXPECT_EQ(_lwrite(file_, "b", 1), kFailed);     // any 2: the Write switch
  EXPECT_EQ(_llseek(file_, 0, FILE_CURRENT), 1);  // any 3
  EXPECT_EQ(_lwrite(file_, "c", 1), kFailed);     // any 4: the any-service switch
  EXPECT_EQ(_llseek(file_, 0, FILE_CURRENT), HFILE_ERROR) << "the Seek switch is still armed";
  EXPECT_EQ(_lwrite(file_, "d", 1), 1u);
  // Only "a" and "d" were written, so the position is 2: the two failed writes did not move it.
  EXPECT_EQ(_llseek(file_, 0, FILE_CURRENT), 2) << "nothing left armed";
  EXPECT_EQ(fault::Injected(), 3u);
  EXPECT_EQ(fault::TotalCalls(), 7u);
  EXPECT_EQ(fault::Calls(Service::Write), 4u);
}

}  // namespace
