// Message boxes as windows under a private X server: the answer of each key,
// click and close for every button set, what the window shows, and no
// growth over many boxes.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "desktop.h"

namespace {

using namespace face_test;
using win::UINT;

// Slept before each step of a case, the first included, so that the box can take input and has
// dealt with one key or close request before the next is sent.
constexpr auto kSettle = std::chrono::milliseconds(300);

// Puts a real window face behind win::MessageBox for the length of one test. The same face goes to
// each Watcher, which sees the boxes and, given a callback, answers them.
class WindowBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    // Without a desktop the result is null and why holds the reason. The skip then keeps the test
    // body from running, so the tests can use face_ unchecked.
    face_ = StartDesktop(&why);
    if (!face_) GTEST_SKIP() << why;
    win::ui::SetFace(face_);
  }
  // GoogleTest runs this after a skip or a failed assertion too, so it has to work when no face
  // was ever set.
  void TearDown() override { win::ui::SetFace(nullptr); }

  std::shared_ptr<win::ui::WindowFace> face_;
};

// What the user does: a key (xdotool's name), a click on a button, or
// closing the window.
struct Step {
  // The kind decides which other member counts: key for Key, button for Click, neither for Close.
  enum Kind { Key, Click, Close } kind;
  std::string key;
  // The answer code of the button, such as win::IDCANCEL, not its position in the row.
  int button = 0;
};
Step Key(const char* key) {
  return {Step::Key, key};
}
Step Click(int button) {
  return {Step::Click, "", button};
}
Step Close() {
  return {Step::Close, ""};
}

// The place of a box's button in its description.
std::string ButtonPlace(const std::string& description, int answer) {
  // A line holds code, label, x, y, width and height, so "2 Cancel 120 80 75 23" gives "120 80 75
  // 23" when IDCANCEL (2) is asked for. Words after the height are ignored. The label is read as a
  // single word, so one with a space in it would shift the numbers.
  for (const std::string& line : Fields(description, "button")) {
    std::istringstream in(line);
    int code = 0;
    std::string label, x, y, w, h;
    in >> code >> label >> x >> y >> w >> h;
    if (code == answer) return x + " " + y + " " + w + " " + h;
  }
  return "";
}

// A failed ASSERT here leaves only this function; the caller's loop over the steps goes on.
void Perform(const std::string& title, const std::string& description, const Step& step) {
  // The window is found by its caption, which is why each case passes its own name to MessageBox
  // as the caption.
  const unsigned long window = WindowNamed(title);
  ASSERT_NE(window, 0u) << title;
  switch (step.kind) {
    case Step::Key:
      // The key goes to whichever window has the focus, so --sync waits until the box really has
      // it.
      ASSERT_TRUE(Xdo({"windowfocus", "--sync", std::to_string(window)}));
      ASSERT_TRUE(Xdo({"key", step.key}));
      break;
    case Step::Click: {
      std::vector<std::string> args = {"mousemove"};
      for (const std::string& part : Centre(ButtonPlace(description, step.button))) {
        args.push_back(part);
      }
      args.insert(args.end(), {"click", "1"});
      ASSERT_TRUE(Xdo(args));
      break;
    }
    case Step::Close:
      // This is a request that the box may turn down: a Yes/No box stays open and needs a further
      // step.
      AskToClose(window);
      break;
  }
}

TEST_F(WindowBoxTest, KeysClicksAndClosingGiveTheAnswerTheDesktopGives) {
  struct Case {
    const char* name;
    UINT style;
    std::vector<Step> steps;  // all but the last must leave the box open
    int expected;
  };
  // Return takes the default button, so OK/Cancel with MB_DEFBUTTON2 gives IDCANCEL. Escape and
  // closing give IDCANCEL where there is a Cancel button, and IDOK for a lone OK. Sets with
  // neither ignore them, so those cases end with a Return whose answer shows that the box was
  // still open. In "yesno-alt-letter" the default is No, so IDYES can only have come from the
  // letter.
  const Case cases[] = {
      {"ok-enter", win::MB_OK, {Key("Return")}, win::IDOK},
      {"ok-escape", win::MB_OK, {Key("Escape")}, win::IDOK},
      {"ok-close", win::MB_OK, {Close()}, win::IDOK},
      {"okcancel-enter", win::MB_OKCANCEL, {Key("Return")}, win::IDOK},
      {"okcancel-escape", win::MB_OKCANCEL, {Key("Escape")}, win::IDCANCEL},
      {"okcancel-close", win::MB_OKCANCEL, {Close()}, win::IDCANCEL},
      {"okcancel-click", win::MB_OKCANCEL, {Click(win::IDCANCEL)}, win::IDCANCEL},
      {"okcancel-default2", win::MB_OKCANCEL | win::MB_DEFBUTTON2, {Key("Return")}, win::IDCANCEL},
      {"yesno-enter", win::MB_YESNO, {Key("Return")}, win::IDYES},
      {"yesno-letter", win::MB_YESNO, {Key("n")}, win::IDNO},
      {"yesno-alt-letter", win::MB_YESNO | win::MB_DEFBUTTON2, {Key("alt+y")}, win::IDYES},
      {"yesno-escape-nothing", win::MB_YESNO, {Key("Escape"), Key("Return")}, win::IDYES},
      {"yesno-close-nothing",
       win::MB_YESNO | win::MB_ICONEXCLAMATION,
       {Close(), Key("Return")},
       win::IDYES},
      {"ari-default3",
       win::MB_ABORTRETRYIGNORE | win::MB_DEFBUTTON3,
       {Key("Return")},
       win::IDIGNORE},
      {"ari-letters", win::MB_ABORTRETRYIGNORE, {Key("r")}, win::IDRETRY},
      {"ari-click", win::MB_ABORTRETRYIGNORE, {Click(win::IDABORT)}, win::IDABORT},
      {"ari-escape-nothing",
       win::MB_ABORTRETRYIGNORE | win::MB_DEFBUTTON2,
       {Key("Escape"), Key("Return")},
       win::IDRETRY},
      {"ync-escape", win::MB_YESNOCANCEL, {Key("Escape")}, win::IDCANCEL},
      {"ync-close", win::MB_YESNOCANCEL | win::MB_DEFBUTTON3, {Close()}, win::IDCANCEL},
      {"retrycancel-enter", win::MB_RETRYCANCEL, {Key("Return")}, win::IDRETRY},
      {"retrycancel-close", win::MB_RETRYCANCEL, {Close()}, win::IDCANCEL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watcher watcher(face_);
    // MessageBox holds this thread until the box is answered, so the steps must be set going
    // before the call and run beside it.
    watcher.Meanwhile([&] {
      const std::string description = watcher.Wait(1);
      ASSERT_FALSE(description.empty());
      for (const Step& step : c.steps) {
        std::this_thread::sleep_for(kSettle);
        Perform(c.name, description, step);
      }
    });
    const int answer = win::MessageBox(0, "Which one?", c.name, c.style);
    // The steps refer to c and to the watcher, so they must be over before the next case begins.
    watcher.Join();
    EXPECT_EQ(answer, c.expected);
  }
}

TEST_F(WindowBoxTest, TheWindowShowsCaptionIconTextAndButtonsInOrder) {
  struct Case {
    const char* caption;  // null: the default caption ("" is a caption: an empty one)
    UINT style;
    const char* icon;
    std::vector<std::string> buttons;  // label, in order
    std::string defaultLabel;
  };
  const Case cases[] = {
      {nullptr, win::MB_OK | win::MB_ICONSTOP, "dialog-error", {"OK"}, "OK"},
      {"", win::MB_OK | win::MB_ICONSTOP, "dialog-error", {"OK"}, "OK"},
      {"Question",
       win::MB_YESNOCANCEL | win::MB_ICONQUESTION | win::MB_DEFBUTTON2,
       "dialog-question",
       {"_Yes", "_No", "Cancel"},
       "_No"},
      {"Warning",
       win::MB_ABORTRETRYIGNORE | win::MB_ICONEXCLAMATION | win::MB_DEFBUTTON3,
       "dialog-warning",
       {"_Abort", "_Retry", "_Ignore"},
       "_Ignore"},
      {"Information",
       win::MB_OKCANCEL | win::MB_ICONINFORMATION,
       "dialog-information",
       {"OK", "Cancel"},
       "OK"},
      {"Plain", win::MB_RETRYCANCEL, "none", {"_Retry", "Cancel"}, "_Retry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption ? c.caption : "(default)");
    // The callback's result answers the box, so this test needs no keys or clicks.
    Watcher watcher(face_, [&](const std::string& description) {
      (void)description;
      return win::ui::DefaultButtonOf(c.style);
    });
    const int answer = win::MessageBox(0, "Line one\r\nLine two", c.caption, c.style);
    // The box is already gone by now; the watcher has kept its description.
    const std::string shown = watcher.Wait(1);
    EXPECT_EQ(answer, win::ui::DefaultButtonOf(c.style));
    EXPECT_EQ(Field(shown, "title"), c.caption ? c.caption : "Error");
    EXPECT_EQ(Field(shown, "icon"), c.icon);
    // A description has one line for each entry, so the CR LF of the text appears in it as a
    // backslash and an n.
    EXPECT_EQ(Field(shown, "text"), "Line one\\nLine two");
    std::vector<std::string> labels;
    // Below any place on the screen, so a first button at x = 0 would pass too.
    int previousX = -1;
    for (const std::string& line : Fields(shown, "button")) {
      std::istringstream in(line);
      int code = 0, x = 0;
      std::string label;
      in >> code >> label >> x;
      labels.push_back(label);
      EXPECT_GT(x, previousX) << "left to right";
      previousX = x;
      const bool isDefault = line.find(" default") != std::string::npos;
      // Comparing two truths checks both sides: the default button must carry the mark, and no
      // other button may. The focus is checked the same way.
      EXPECT_EQ(isDefault, label == c.defaultLabel) << line;
      EXPECT_EQ(line.find(" focus") != std::string::npos, label == c.defaultLabel) << line;
    }
    EXPECT_EQ(labels, c.buttons);
  }
}

// The display's bell, as another client of the display hears it.
TEST_F(WindowBoxTest, MessageBeepRingsTheDisplaysBell) {
  // The listener runs the given function while it listens. The second call, with a function that
  // does nothing, shows that Rang is not simply what it reports each time.
  const Bell bell =
      ListenForTheBell([] { EXPECT_TRUE(win::MessageBeep(win::MB_ICONEXCLAMATION)); });
  if (bell == Bell::CannotListen) GTEST_SKIP() << "the X server has no XKB bell notifications";
  EXPECT_EQ(bell, Bell::Rang);
  // Nothing rings by itself.
  EXPECT_EQ(ListenForTheBell([] {}), Bell::Silent);
}

// Under the address sanitizer freed memory is held back on purpose, so the
// resident size grows; the leak checker watches the memory there instead.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DIZEZ_HOLDS_FREED_MEMORY 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
// GCC announces the sanitizer with this macro, Clang through __has_feature. That one is tested in
// an #if of its own because a preprocessor without it could not parse the call. If both apply, the
// two definitions are identical, which is allowed.
#define DIZEZ_HOLDS_FREED_MEMORY 1
#endif

// Linux gives the total and the resident size first in statm, both in pages: 2500 resident pages
// of 4096 bytes make 10240000. The result is 0 when the file cannot be read.
size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
}

TEST_F(WindowBoxTest, AHundredBoxesLeaveNoWindowOrMemoryBehind) {
  constexpr int kWarmUp = 20;
  constexpr int kBoxes = 100;
  // 2097152 bytes in all, or about 20971 for each of the 100 measured boxes.
  constexpr size_t kAllowedGrowth = 2 << 20;  // allocator noise, not a box's worth
  constexpr UINT kStyle = win::MB_OK | win::MB_ICONSTOP;
  Watcher watcher(face_, [](const std::string&) { return win::IDOK; });
  // The first boxes load the theme's icon and fonts once for the process.
  for (int i = 0; i < kWarmUp; ++i) ASSERT_EQ(win::MessageBox(0, "warm", "Warm", kStyle), 1);
  // Both baselines are taken after the warm-up, so what is loaded once does not count as growth.
  const int windowsBefore = face_->LiveWindows();
  const size_t before = ResidentBytes();
  for (int i = 0; i < kBoxes; ++i) {
    ASSERT_EQ(win::MessageBox(0, "again", "Again", kStyle), win::IDOK);
  }
  EXPECT_EQ(face_->LiveWindows(), windowsBefore);
#ifndef DIZEZ_HOLDS_FREED_MEMORY
  // The allowance is added to the old size, not the old size taken from the new one: these are
  // unsigned, and a process that had shrunk would wrap round to a huge growth.
  EXPECT_LT(ResidentBytes(), before + kAllowedGrowth);
#else
  (void)before;
  (void)kAllowedGrowth;
#endif
  // All 120 boxes must have reached the watcher; otherwise the figures above would say nothing
  // about boxes shown.
  EXPECT_EQ(watcher.Count(), static_cast<size_t>(kWarmUp + kBoxes));
}

}  // namespace
