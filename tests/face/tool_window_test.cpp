// The tool at a desktop, under a private X server: `dizez run`, `about` and
// `design` show real windows that keys answer, --answers answer before the
// windows do, and a design window saves a new form, and a form it read as
// it was. Each run is bounded: a window that is never answered ends the
// tool after a while.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "desktop.h"
#include "support/scratch.h"
#include "support/tested_tool.h"
#include "support/two_boxes.h"

namespace {

using namespace face_test;

constexpr auto kSettle = std::chrono::milliseconds(300);
// A sanitized build on a busy machine takes its time to show a window.
constexpr auto kWaitForKey = std::chrono::seconds(45);
constexpr char kRunBound[] = "120";  // seconds, for timeout(1); only a failure waits so long

bool FileExists(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0;
}

// The file's inode, 0 when there is none: a save replaces the file.
ino_t FileNode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Whether done() comes true within a second or two.
template <typename Done>
bool SoonTrue(Done&& done) {
  for (int i = 0; i < 20; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

constexpr const char* kTwoBoxes = dizez_test::kTwoBoxesScript;

// One run of the tool: its arguments, the title of its window, the keys
// typed there in turn, and its output. Each is a test of its own, so that
// it has a server of its own: on a server without a window manager the
// focus may stay where an ended client's window was, and the next
// client's window may even reuse that window's id.
struct ToolCase {
  const char* name;
  std::vector<std::string> args;  // "SCRIPT" and "FORM" stand for the files
  const char* window;             // null: the design window of FORM
  std::vector<std::string> keys;
  const char* out;
  const char* form = nullptr;  // FORM's text before the run; null: no FORM yet
};

// Test lists (and so ctest's names) show a case by its name, not its bytes.
void PrintTo(const ToolCase& c, std::ostream* os) {
  *os << c.name;
}

class WindowToolTest : public ::testing::TestWithParam<ToolCase> {};

TEST_P(WindowToolTest, ShowsAWindowThatKeysAnswer) {
  const ToolCase& c = GetParam();
  std::string why;
  if (!StartDesktop(&why)) GTEST_SKIP() << why;
  ::unsetenv("DIZEZ_FACE");
  dizez_test::TempDir dir;
  const std::string script = dir.Path("app.lua");
  dizez_test::WriteFile(script, kTwoBoxes);
  const std::string form = dir.Path("new.frm");
  if (c.form != nullptr) dizez_test::WriteFile(form, c.form);
  std::vector<std::string> argv = {"timeout", kRunBound, dizez_test::TestedTool(DIZEZ_TOOL)};
  for (const std::string& arg : c.args) {
    argv.push_back(arg == "SCRIPT" ? script : arg == "FORM" ? form : arg);
  }
  const std::string title = c.window ? c.window : "Form1 - " + form;
  const ino_t before = FileNode(form);
  std::thread user([&] {
    // Each key is typed again until it has done its work (a key that comes
    // while the window is still settling may be lost): the form is saved,
    // or the window has gone.
    for (const std::string& key : c.keys) {
      const auto deadline = std::chrono::steady_clock::now() + kWaitForKey;
      while (std::chrono::steady_clock::now() < deadline) {
        const unsigned long window = WindowNamed(title);
        if (window == 0) continue;
        std::this_thread::sleep_for(kSettle);
        // A window that is gone before it takes the focus was not the one
        // that waits for the key: look for the window again.
        if (!Xdo({"windowfocus", "--sync", std::to_string(window)})) continue;
        Xdo({"key", key});
        if (key == "ctrl+s") {
          if (SoonTrue([&] { return FileNode(form) != before; })) break;
        } else if (WindowGone(window)) {
          // A box the script answered is shown and taken down at once: the
          // key has done its work only when no window of the title is left.
          std::this_thread::sleep_for(kSettle);
          if (WindowGone(title)) break;
        }
      }
    }
  });
  int status = -1;
  const std::string out = face_test::Run(argv, &status);
  user.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, c.out);
  if (c.form != nullptr) {
    // Saved over unchanged: the same bytes, comments and all.
    EXPECT_EQ(dizez_test::ReadFile(form), c.form);
  } else if (c.window == nullptr) {
    // Saved as `properties --save` writes a new form.
    ASSERT_TRUE(FileExists(form));
    EXPECT_EQ(dizez_test::ReadFile(form).rfind("Begin DIzez DIzez1\n", 0), 0u)
        << dizez_test::ReadFile(form);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, WindowToolTest,
    ::testing::Values(
        // The script answers the first box; the window, the second.
        ToolCase{"RunAnswersFirst",
                 {"run", "--face", "window", "--answers", "no", "SCRIPT"},
                 "Orders",
                 {"y"},
                 "first\t7\nsecond\t6\n"},
        ToolCase{"RunAutoAtADesktop",
                 {"run", "--answers", "no", "SCRIPT"},
                 "Orders",
                 {"Return"},
                 "first\t7\nsecond\t6\n"},
        ToolCase{"About", {"about"}, "About VB Trapwise Custom Control", {"Return"}, ""},
        ToolCase{"DesignANewForm", {"design", "FORM"}, nullptr, {"ctrl+s", "ctrl+w"}, ""},
        ToolCase{"DesignSavesAFormOverUnchanged",
                 {"design", "FORM"},
                 nullptr,
                 {"ctrl+s", "ctrl+w"},
                 "",
                 "' the orders form\nBegin DIzez Err\n   LogEnabled = -1   ' on\nEnd\n"}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.name); });

}  // namespace
