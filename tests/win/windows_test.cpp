// Window classes, windows and the message queue: which messages a window
// receives, in which order, and what happens to those of a destroyed one.
#include <vector>

#include "test_support.h"

namespace {

using namespace win;

// Follows window classes, windows and messages from registration to destruction. Creating, showing
// and destroying a window calls its procedure at once, while posted messages wait in a queue until
// they are pumped, or peeked and dispatched. RecordingProc logs what arrives in one global list,
// which the fixture clears before each test and some tests clear again to drop the creation
// messages. The fixture registers the class first and unregisters it last, so a test must destroy
// its windows and leave no message queued.
constexpr HINSTANCE kInstance = 0x77;
constexpr HINSTANCE kOtherInstance = 0x78;
// Differs from WM_USER so that handling the follow-up posts nothing more; otherwise pumping would
// go on without end.
constexpr UINT kFollowUp = WM_USER + 1;

// The defaulted comparison covers all four fields, so comparing two lists checks receiver,
// message, both parameters and the order together.
struct Received {
  HWND window;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  bool operator==(const Received&) const = default;
};

// Global because a window procedure is a plain function and has no test object to write to.
std::vector<Received> received;
// What RecordingProc returns for WM_CREATE: 0 lets the creation go on and -1 refuses it.
LRESULT createAnswer = 0;

// Records every message; WM_USER posts a follow-up to show that messages
// posted while the queue is pumped are pumped too.
LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before the default handling runs, so messages caused by that handling come later in the
  // list, as WM_DESTROY does after WM_CLOSE.
  received.push_back({window, message, wParam, lParam});
  if (message == WM_CREATE) return createAnswer;
  if (message == WM_USER) PostMessage(window, kFollowUp, wParam, lParam);
  return DefWindowProc(window, message, wParam, lParam);
}

class WindowsTest : public wintest::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    received.clear();
    createAnswer = 0;
    windows_ = diag::LiveWindows();
    const WNDCLASS wc{0, RecordingProc, 0, 0, kInstance, 0, 0, 0, nullptr, kClass};
    ASSERT_NE(RegisterClass(&wc), 0);
  }
  void TearDown() override {
    // Unregistering is refused while a window of the class exists, so a window left behind by a
    // test already fails here.
    EXPECT_EQ(UnregisterClass(kClass, kInstance), TRUE);
    EXPECT_EQ(diag::LiveWindows(), windows_);
    EXPECT_EQ(diag::QueuedMessages(), 0u);
    DesktopTest::TearDown();
  }
  // The param pointer arrives as the lParam of WM_CREATE. A parent of 0 makes a window without a
  // parent.
  HWND Create(void* param = nullptr, HWND parent = 0) {
    return CreateWindow(kClass, "title", WS_POPUP, 0, 0, 10, 10, parent, 0, kInstance, param);
  }

  static constexpr const char* kClass = "TestWindow";
  size_t windows_ = 0;
};

TEST_F(WindowsTest, ClassesAreKeptByNameAndInstance) {
  const size_t classes = diag::RegisteredClasses();
  WNDCLASS wc{0, RecordingProc, 0, 0, kInstance, 0, 0, 0, nullptr, "testwindow"};
  EXPECT_EQ(RegisterClass(&wc), 0) << "the same name in another case";
  wc.hInstance = kOtherInstance;
  const ATOM other = RegisterClass(&wc);
  EXPECT_NE(other, 0) << "another instance may use the name";
  wc.lpszClassName = "Second";
  const ATOM second = RegisterClass(&wc);
  EXPECT_NE(second, 0);
  EXPECT_NE(second, other);
  EXPECT_EQ(diag::RegisteredClasses(), classes + 2);
  wc.lpfnWndProc = nullptr;
  wc.lpszClassName = "NoProcedure";
  EXPECT_EQ(RegisterClass(&wc), 0);
  EXPECT_EQ(RegisterClass(nullptr), 0);

  EXPECT_EQ(UnregisterClass("Second", kInstance), FALSE) << "not this instance's";
  EXPECT_EQ(UnregisterClass("Unknown", kOtherInstance), FALSE);
  EXPECT_EQ(UnregisterClass("SECOND", kOtherInstance), TRUE);
  EXPECT_EQ(UnregisterClass("Second", kOtherInstance), FALSE) << "already gone";
  // The class registered above as "testwindow" for the other instance must go here, since TearDown
  // removes just the one of kInstance.
  EXPECT_EQ(UnregisterClass(kClass, kOtherInstance), TRUE);
  EXPECT_EQ(diag::RegisteredClasses(), classes);
}

TEST_F(WindowsTest, AWindowHearsCreateShowAndDestroyInOrder) {
  int param = 0;
  const HWND window = Create(&param);
  ASSERT_NE(window, 0);
  EXPECT_EQ(IsWindow(window), TRUE);
  // ShowWindow answers whether the window was visible before the call, not whether the call
  // worked.
  EXPECT_EQ(ShowWindow(window, SW_SHOWNORMAL), FALSE) << "hidden before";
  EXPECT_EQ(ShowWindow(window, SW_SHOW), TRUE) << "no change, no message";
  EXPECT_EQ(ShowWindow(window, SW_HIDE), TRUE);
  EXPECT_EQ(ShowWindow(window, SW_HIDE), FALSE);
  EXPECT_EQ(UnregisterClass(kClass, kInstance), FALSE) << "a window of the class exists";
  EXPECT_EQ(DestroyWindow(window), TRUE);
  EXPECT_EQ(IsWindow(window), FALSE);
  EXPECT_EQ(DestroyWindow(window), FALSE);
  EXPECT_EQ(ShowWindow(window, SW_SHOW), FALSE);
  // Four ShowWindow calls leave two messages, because a call that changes nothing sends none. The
  // wParam is 1 for shown and 0 for hidden.
  const std::vector<Received> expected{
      {window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&param)},
      {window, WM_SHOWWINDOW, 1, 0},
      {window, WM_SHOWWINDOW, 0, 0},
      {window, WM_DESTROY, 0, 0},
  };
  EXPECT_EQ(received, expected);
  EXPECT_EQ(SendMessage(window, WM_USER, 0, 0), 0);
  EXPECT_EQ(received.size(), expected.size()) << "nothing reaches a destroyed window";
}

TEST_F(WindowsTest, ARefusedCreationLeavesNoWindow) {
  // The window already exists when WM_CREATE is answered, so a refusal has to destroy it again.
  // That explains the WM_DESTROY although Create returns 0.
  createAnswer = -1;
  EXPECT_EQ(Create(), 0);
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].message, WM_CREATE);
  EXPECT_EQ(received[1].message, WM_DESTROY);
  EXPECT_EQ(diag::LiveWindows(), windows_);
}

TEST_F(WindowsTest, CreationNeedsAKnownClassAndParent) {
  EXPECT_EQ(CreateWindow("NoSuchClass", "", 0, 0, 0, 0, 0, 0, 0, kInstance, nullptr), 0);
  EXPECT_EQ(Create(nullptr, 0x4321), 0) << "no such parent";
  const HWND window =
      CreateWindow("TESTWINDOW", nullptr, 0, 0, 0, 0, 0, 0, 0, kOtherInstance, nullptr);
  EXPECT_NE(window, 0) << "a class of another instance serves by its name";
  EXPECT_EQ(DestroyWindow(window), TRUE);
  // The two failed creations never got as far as the procedure; both messages, WM_CREATE and
  // WM_DESTROY, belong to the one window that was made.
  EXPECT_TRUE(received.size() == 2u && received[0].message == WM_CREATE);
}

TEST_F(WindowsTest, PostedMessagesArePumpedInOrderWithThosePostedMeanwhile) {
  const HWND first = Create();
  const HWND second = Create();
  ASSERT_NE(first, second);
  received.clear();
  EXPECT_EQ(PostMessage(first, WM_USER, 1, 10), TRUE);
  EXPECT_EQ(PostMessage(second, WM_COMMAND, 2, 20), TRUE);
  EXPECT_EQ(PostMessage(0x4321, WM_USER, 0, 0), FALSE) << "no such window";
  EXPECT_EQ(diag::QueuedMessages(), 2u);
  // Two messages were posted. Handling the first appends a follow-up behind the second, and the
  // pump takes that too, giving 3 in the order listed below.
  EXPECT_EQ(PumpMessages(), 3);
  const std::vector<Received> expected{
      {first, WM_USER, 1, 10}, {second, WM_COMMAND, 2, 20}, {first, kFollowUp, 1, 10}};
  EXPECT_EQ(received, expected);
  EXPECT_EQ(PumpMessages(), 0);
  DestroyWindow(first);
  DestroyWindow(second);
}

TEST_F(WindowsTest, PeekMessageFiltersAndKeepsOrRemoves) {
  const HWND first = Create();
  const HWND second = Create();
  PostMessage(first, WM_COMMAND, 1, 0);
  PostMessage(second, WM_USER, 2, 0);
  PostMessage(second, WM_CLOSE, 3, 0);
  MSG message{};
  // Zero for both message limits lets any message through, so only the window filter counts: it
  // skips the first window's WM_COMMAND. PM_NOREMOVE leaves all three messages queued.
  EXPECT_EQ(PeekMessage(&message, second, 0, 0, PM_NOREMOVE), TRUE);
  EXPECT_EQ(message.message, WM_USER);
  EXPECT_EQ(PeekMessage(&message, 0, WM_CLOSE, WM_CLOSE, PM_REMOVE), TRUE);
  EXPECT_EQ(message.wParam, 3);
  EXPECT_EQ(PeekMessage(&message, 0, WM_CLOSE, WM_CLOSE, PM_REMOVE), FALSE);
  EXPECT_EQ(PeekMessage(&message, 0, 0, 0, PM_REMOVE), TRUE);
  EXPECT_EQ(message.hwnd, first);
  received.clear();
  // Peeking took the message off the queue without delivering it; the procedure is called here. Of
  // the three posted, WM_USER alone is still queued, and destroying its window drops it before
  // TearDown counts.
  EXPECT_EQ(DispatchMessage(&message), 0);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0], (Received{first, WM_COMMAND, 1, 0}));
  EXPECT_EQ(diag::QueuedMessages(), 1u);
  DestroyWindow(first);
  DestroyWindow(second);
}

TEST_F(WindowsTest, MessagesForADestroyedWindowAreDropped) {
  const HWND doomed = Create();
  const HWND kept = Create();
  PostMessage(doomed, WM_USER, 1, 0);
  PostMessage(kept, WM_COMMAND, 2, 0);
  MSG stale{};
  // Copies the message while its window is alive, so that it can be dispatched after the window
  // and the queued original are gone.
  ASSERT_EQ(PeekMessage(&stale, doomed, 0, 0, PM_NOREMOVE), TRUE);
  DestroyWindow(doomed);
  received.clear();
  EXPECT_EQ(PumpMessages(), 1);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].window, kept);
  EXPECT_EQ(DispatchMessage(&stale), 0) << "a message kept past its window";
  EXPECT_EQ(received.size(), 1u);
  const HWND next = Create();
  EXPECT_NE(next, doomed) << "a handle is not handed out again at once";
  DestroyWindow(next);
  DestroyWindow(kept);
}

TEST_F(WindowsTest, CloseDestroysByDefaultAndChildrenGoWithTheirParent) {
  const HWND parent = Create();
  const HWND child = Create(nullptr, parent);
  const HWND grandchild = Create(nullptr, child);
  ASSERT_NE(grandchild, 0);
  received.clear();
  PostMessage(parent, WM_CLOSE, 0, 0);
  PostMessage(grandchild, WM_USER, 0, 0);
  // The count is 1 because WM_CLOSE destroys the whole family while it is being handled, and the
  // grandchild's queued WM_USER is dropped with its window.
  EXPECT_EQ(PumpMessages(), 1);
  EXPECT_EQ(IsWindow(parent) || IsWindow(child) || IsWindow(grandchild), FALSE);
  // WM_DESTROY runs from the top down: a parent hears it before its child, and the child before
  // the grandchild.
  const std::vector<Received> expected{{parent, WM_CLOSE, 0, 0},
                                       {parent, WM_DESTROY, 0, 0},
                                       {child, WM_DESTROY, 0, 0},
                                       {grandchild, WM_DESTROY, 0, 0}};
  EXPECT_EQ(received, expected);
}

}  // namespace
