// Choosing the face from the command line: --face and DIZEZ_FACE, what auto
// becomes without a display, the window face and the design window refused
// without one, and the terminal face asking on the controlling terminal
// while standard output goes to a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "support/tested_tool.h"
#include "support/two_boxes.h"
#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

constexpr const char* kTwoBoxes = dizez_test::kTwoBoxesScript;

// A folder in dir holding the tool, the platform library and the control
// module without the window face beside them; its path.
std::string BareTool(const TempDir& dir) {
  namespace fs = std::filesystem;
  const fs::path built = fs::path(DIZEZ_TOOL).parent_path();
  const std::string bare = dir.Path("bare");
  fs::create_directory(bare);
  for (const char* name : {"dizez", "libdizez-platform.so.1", "RAZIZ100.so"}) {
    fs::copy_file(fs::canonical(built / name), fs::path(bare) / name);
  }
  return bare;
}

TEST(FaceChoice, UnknownFacesAreUsageErrorsAndTheWindowNeedsADisplay) {
  TempDir dir;
  WriteFile(dir.Path("app.lua"), kTwoBoxes);
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
    int exitCode;
    const char* error;  // the start of standard error
  };
  const Case cases[] = {
      {{"run", "--face", "bogus", "app.lua"}, {}, 2, "dizez: --face: unknown face \"bogus\""},
      {{"run", "app.lua"},
       {{"DIZEZ_FACE", "windows"}},
       2,
       "dizez: DIZEZ_FACE: unknown face \"windows\""},
      {{"about", "--face", "nothing"}, {}, 2, "dizez: --face: unknown face \"nothing\""},
      {{"run", "--face", "windw", "app.lua"},
       {},
       2,
       "dizez: --face: unknown face \"windw\" (did you mean window?)"},
      {{"run", "--face", "window", "app.lua"},
       {},
       1,
       "dizez: the window face cannot start: no display"},
      {{"run", "app.lua"},
       {{"DIZEZ_FACE", "window"}},
       1,
       "dizez: the window face cannot start: no display"},
      {{"about", "--face", "window"}, {}, 1, "dizez: the window face cannot start: no display"},
      {{"design"}, {}, 1, "dizez: design: no display"},
      {{"design", "form.frm"}, {{"DISPLAY", ""}}, 1, "dizez: design: no display"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args, dir.Root(), c.environment);
    EXPECT_EQ(run.exitCode, c.exitCode) << c.args.front() << ": " << run.err;
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    EXPECT_EQ(run.out, "") << c.args.front();
  }
  EXPECT_FALSE(FileExists(dir.Path("form.frm")));
}

TEST(FaceChoice, WithoutDisplayOrTerminalTheAnswersComeFirstThenNone) {
  TempDir dir;
  WriteFile(dir.Path("app.lua"), kTwoBoxes);
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> environment;
  };
  const Case cases[] = {
      {{"run", "--answers", "no", "app.lua"}, {}},
      {{"run", "--face", "auto", "--answers", "no", "app.lua"}, {}},
      {{"run", "--face", "none", "--answers", "no", "app.lua"}, {}},
      {{"run", "--face", "scripted", "--answers", "no", "app.lua"}, {}},
      {{"run", "--answers", "no", "app.lua"}, {{"DIZEZ_FACE", "none"}}},
      // auto falls back, whatever the display names, when nothing starts
      {{"run", "--face", "auto", "--answers", "no", "app.lua"}, {{"DIZEZ_FACE", "auto"}}},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args, dir.Root(), c.environment);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "first\t7\nsecond\t0\n");
    // Nobody saw them: both boxes are on standard error.
    EXPECT_NE(run.err.find("answer: No"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("answer: 0 (none)"), std::string::npos) << run.err;
  }
}

// A display that is named but has no server: the module loads and the
// toolkit cannot open it.
constexpr char kDeadDisplay[] = ":5999";
// The script says whether the toolkit is in the process.
constexpr char kLoadedScript[] =
    "local maps = io.open('/proc/self/maps'):read('a')\n"
    "print('gtk', maps:find('libgtk%-3', 1) ~= nil)\n";

TEST(FaceChoice, TheWindowFaceIsLoadedOnlyWhenChosenAndAutoFallsBackWhenItCannotStart) {
  ASSERT_FALSE(FileExists(std::string("/tmp/.X11-unix/X") + (kDeadDisplay + 1)));
  TempDir dir;
  WriteFile(dir.Path("app.lua"), std::string(kLoadedScript) + kTwoBoxes);
  const std::string bareTool = BareTool(dir) + "/dizez";
  const std::map<std::string, std::string> dead = {{"DISPLAY", kDeadDisplay}};
  struct Case {
    const char* name;
    std::string tool;
    std::vector<std::string> args;
    int exitCode;
    const char* out;    // null: no output expected
    const char* error;  // the start of standard error, or null for the boxes' trace
  };
  const Case cases[] = {
      {"none never loads it",
       DIZEZ_TOOL,
       {"run", "--face", "none", "--answers", "no", "app.lua"},
       0,
       "gtk\tfalse\nfirst\t7\nsecond\t0\n",
       nullptr},
      {"scripted never loads it",
       DIZEZ_TOOL,
       {"run", "--face", "scripted", "--answers", "no", "app.lua"},
       0,
       "gtk\tfalse\nfirst\t7\nsecond\t0\n",
       nullptr},
      {"auto loads it, then falls back to none",
       DIZEZ_TOOL,
       {"run", "--answers", "no", "app.lua"},
       0,
       "gtk\ttrue\nfirst\t7\nsecond\t0\n",
       nullptr},
      {"window cannot open the display",
       DIZEZ_TOOL,
       {"run", "--face", "window", "app.lua"},
       1,
       nullptr,
       "dizez: the window face cannot start: cannot open the display :5999"},
      {"about falls back to its drawing", DIZEZ_TOOL, {"about"}, 0, nullptr, ""},
      {"design cannot open the display",
       DIZEZ_TOOL,
       {"design", "form.frm"},
       1,
       nullptr,
       "dizez: design: the window face cannot start: cannot open the display :5999"},
      {"auto without the module falls back",
       bareTool,
       {"run", "--answers", "no", "app.lua"},
       0,
       "gtk\tfalse\nfirst\t7\nsecond\t0\n",
       nullptr},
      {"window without the module",
       bareTool,
       {"run", "--face", "window", "app.lua"},
       1,
       nullptr,
       "dizez: the window face cannot start: dizez-face-gtk3.so is not installed in "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = RunToolAt(c.tool, c.args, dir.Root(), dead);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    if (c.out != nullptr) {
      EXPECT_EQ(run.out, c.out);
    } else if (c.exitCode == 0) {
      EXPECT_EQ(run.out.rfind("dialog \"About VB Trapwise Custom Control\"", 0), 0u) << run.out;
    }
    if (c.error == nullptr) {
      EXPECT_NE(run.err.find("answer: 0 (none)"), std::string::npos) << run.err;
    } else {
      EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    }
  }
  EXPECT_FALSE(FileExists(dir.Path("form.frm")));
}

// Auto at a named display that gives no windows says why, once a run (two
// boxes here), unless --quiet; with no display named nothing is expected.
TEST(FaceChoice, AutoSaysOnceWhyANamedDisplayGetsNoWindows) {
  TempDir dir;
  WriteFile(dir.Path("app.lua"), kTwoBoxes);
  const std::string bare = BareTool(dir);
  struct Case {
    const char* name;
    std::string tool;
    std::vector<std::string> args;
    const char* display;
    std::string warning;  // "" for none
  };
  const std::string kWarning = "dizez: warning: no windows at this desktop: ";
  const Case cases[] = {
      {"no server",
       DIZEZ_TOOL,
       {"run", "--answers", "no", "app.lua"},
       kDeadDisplay,
       kWarning + "cannot open the display :5999; the boxes go nowhere (they answer 0)\n"},
      {"no module",
       bare + "/dizez",
       {"run", "--answers", "no", "app.lua"},
       kDeadDisplay,
       kWarning + "dizez-face-gtk3.so is not installed in " + bare + ", " + bare + "/dizez or " +
           bare + "/../lib/dizez; the boxes go nowhere (they answer 0)\n"},
      {"quiet", DIZEZ_TOOL, {"run", "--quiet", "--answers", "no", "app.lua"}, kDeadDisplay, ""},
      {"no display named", DIZEZ_TOOL, {"run", "--answers", "no", "app.lua"}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ToolRun run = RunToolAt(c.tool, c.args, dir.Root(), {{"DISPLAY", c.display}});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, "first\t7\nsecond\t0\n");
    const size_t at = run.err.find("dizez: warning: no windows");
    if (c.warning.empty()) {
      EXPECT_EQ(at, std::string::npos) << run.err;
    } else {
      ASSERT_NE(at, std::string::npos) << run.err;
      EXPECT_EQ(run.err.substr(at, c.warning.size()), c.warning);
      EXPECT_EQ(run.err.find("dizez: warning: no windows", at + 1), std::string::npos) << run.err;
    }
  }
}

// The control hands the desktop the ErrorBoxTitle text, an empty one when it
// was never set (not a missing caption, which the desktop would call
// "Error"): every face shows the box with an empty caption.
TEST(FaceChoice, ABoxWithoutATitleHasAnEmptyCaptionOnEveryFace) {
  TempDir dir;
  WriteFile(dir.Path("app.lua"),
            "local e = AddControl('DIzez', 'Err')\n"
            "e.ErrorLevelOVD = 5\n"
            "e.ErrorMessageVB = 'Saved.'\n"
            "e.ErrorNumber = 1000\n"
            "print(e.ErrorResult)\n");
  const ToolRun scripted = RunTool({"run", "--answers", "ok", "app.lua"}, dir.Root());
  EXPECT_EQ(scripted.exitCode, 0) << scripted.err;
  EXPECT_EQ(scripted.err.rfind("message box \"\"\n  icon: information\n  text: Saved.\n", 0), 0u)
      << scripted.err;
  const ToolRun terminal =
      RunTool({"run", "--face", "terminal", "app.lua"}, dir.Root(), {}, "\n");
  EXPECT_EQ(terminal.exitCode, 0) << terminal.err;
  // After the beep (BEL).
  EXPECT_EQ(terminal.out.rfind("\a===  ===\nicon: information\nSaved.\n", 0), 0u) << terminal.out;
}

TEST(FaceChoice, TheTerminalFaceReadsStandardInputWhenItIsNoTerminal) {
  TempDir dir;
  WriteFile(dir.Path("app.lua"), kTwoBoxes);
  const ToolRun run = RunTool({"run", "--face", "terminal", "app.lua"}, dir.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Standard input is empty: each box is drawn and answers 0.
  EXPECT_NE(run.out.find("=== Orders ===\nicon: exclamation\nLocked."), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("second\t0\n"), std::string::npos) << run.out;
}

// Runs the tool with a new pseudo-terminal as its controlling terminal and
// standard input and error (under Wine, the program's console, which draws
// on the terminal its standard error reaches), standard output to a file;
// types the keys once each prompt appears. What the terminal showed, and the exit status.
struct TerminalRun {
  std::string terminal;
  std::string out;
  int exitCode = -1;
};

TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& cwd,
                          const std::vector<std::string>& keys) {
  TerminalRun result;
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return result;
  const std::string slave = ::ptsname(master);
  const std::string outPath = cwd + "/stdout.txt";
  std::vector<std::string> argv{dizez_test::TestedTool(DIZEZ_TOOL)};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int tty = ::open(slave.c_str(), O_RDWR);  // the controlling terminal now
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (tty < 0 || out < 0 || ::dup2(tty, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(tty, 2) < 0 ||
        ::chdir(cwd.c_str()) != 0) {
      ::_exit(126);
    }
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DIZEZ_FACE"}) ::unsetenv(name);
    ::execvp(pointers[0], pointers.data());  // an installed tool is found through PATH
    ::_exit(127);
  }
  size_t typed = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Keys are typed once the terminal has been quiet this long after the
  // prompt, as a person would: a console drops what comes before its read.
  constexpr auto kQuiet = std::chrono::milliseconds(300);
  auto lastOutput = std::chrono::steady_clock::now();
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    if (::poll(&ready, 1, 100) > 0) {
      lastOutput = std::chrono::steady_clock::now();
      char buffer[512];
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got <= 0) {  // the child has closed the terminal
        int status = 0;
        if (::waitpid(child, &status, 0) == child) {
          result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
        }
        break;
      }
      result.terminal.append(buffer, static_cast<size_t>(got));
    }
    const size_t prompts = [&] {
      size_t count = 0;
      // A console may draw the prompt's closing blank as a move of the cursor.
      for (size_t at = 0; (at = result.terminal.find("answer>", at)) != std::string::npos; ++at) {
        ++count;
      }
      return count;
    }();
    if (typed < keys.size() && prompts > typed &&
        std::chrono::steady_clock::now() - lastOutput >= kQuiet) {
      const std::string line = keys[typed++] + "\r";  // Enter, as a terminal sends it
      if (::write(master, line.data(), line.size()) < 0) break;
    }
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) {
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      break;
    }
  }
  ::close(master);
  result.out = ReadFile(outPath);
  return result;
}

TEST(FaceChoice, AtATerminalTheBoxesAskThereEvenWithOutputRedirected) {
  TempDir dir;
  WriteFile(dir.Path("app.lua"), kTwoBoxes);
  for (const char* face : {"auto", "terminal"}) {
    SCOPED_TRACE(face);
    const TerminalRun run =
        RunOnTerminal({"run", "--face", face, "app.lua"}, dir.Root(), {"n", "y"});
    EXPECT_EQ(run.exitCode, 0) << run.terminal;
    EXPECT_NE(run.terminal.find("=== Orders ==="), std::string::npos) << run.terminal;
    EXPECT_NE(run.terminal.find("Locked again."), std::string::npos) << run.terminal;
    // Only the script's own output went to the file, nothing of the boxes.
    EXPECT_EQ(run.out, "first\t7\nsecond\t6\n");
  }
}

}  // namespace
