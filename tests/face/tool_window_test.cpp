// The tool at a desktop, under a private X server: `dizez run`, `about` and
// `design` show real windows that keys answer, --answers answer before the
// windows do, and a design window saves a new form. Each run is bounded: a
// window that is never answered ends the tool after a while.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "desktop.h"
#include "support/scratch.h"

namespace {

using namespace face_test;

constexpr auto kSettle = std::chrono::milliseconds(300);
constexpr char kRunBound[] = "30";  // seconds, for timeout(1)

constexpr char kTwoBoxes[] =
    "local err = AddControl('DIzez', 'Err')\n"
    "err.ErrorBoxTitle = 'Orders'\n"
    "err.ErrorMessageVB = 'Locked.'\n"
    "err.ErrorLevelOVD = 15\n"
    "err.ErrorNumber = 1\n"
    "print('first', err.ErrorBoxResponse)\n"
    "err.ErrorMessageVB = 'Locked again.'\n"
    "err.ErrorLevelOVD = 15\n"
    "err.ErrorNumber = 2\n"
    "print('second', err.ErrorBoxResponse)\n";

TEST(WindowToolTest, RunAboutAndDesignShowWindowsThatKeysAnswer) {
  std::string why;
  if (!StartDesktop(&why)) GTEST_SKIP() << why;
  ::unsetenv("DIZEZ_FACE");
  dizez_test::TempDir dir;
  const std::string script = dir.Path("app.lua");
  dizez_test::WriteFile(script, kTwoBoxes);
  const std::string form = dir.Path("new.frm");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* window;             // the title of each window, in order
    std::vector<std::string> keys;  // one key a window
    const char* out;
  };
  const Case cases[] = {
      // The script answers the first box; the window, the second.
      {"run, answers first",
       {"run", "--face", "window", "--answers", "no", script},
       "Orders",
       {"y"},
       "first\t7\nsecond\t6\n"},
      {"run, auto at a desktop",
       {"run", script},
       "Orders",
       {"n", "Return"},
       "first\t7\nsecond\t6\n"},
      {"about", {"about"}, "About VB Trapwise Custom Control", {"Return"}, ""},
      {"design a new form", {"design", form}, nullptr, {"ctrl+s", "ctrl+w"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> argv = {"timeout", kRunBound, DIZEZ_TOOL};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const std::string title = c.window ? c.window : "Form1 - " + form;
    std::thread user([&] {
      // Each key to a window of its own (the box before it has gone), but
      // the design window takes all its keys.
      unsigned long previous = 0;
      for (const std::string& key : c.keys) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
          const unsigned long window = WindowNamed(title);
          if (window != 0 && (window != previous || c.window == nullptr)) {
            std::this_thread::sleep_for(kSettle);
            if (Xdo({"windowfocus", "--sync", std::to_string(window)}) && Xdo({"key", key})) {
              previous = window;
              break;
            }
          }
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
      }
    });
    int status = -1;
    const std::string out = face_test::Run(argv, &status);
    user.join();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, c.out);
  }
  // Saved as `properties --save` writes a new form.
  EXPECT_EQ(dizez_test::ReadFile(form).rfind("Begin DIzez DIzez1\n", 0), 0u)
      << dizez_test::ReadFile(form);
}

}  // namespace
