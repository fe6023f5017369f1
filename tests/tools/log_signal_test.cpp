// TERM and INT stop every long read of the log commands: `log follow`,
// `log show` and `log report` on a log with a stray line after every entry,
// on a name that leads to /dev/zero (for follow: swapped in while it
// follows), on a sparse file of many gigabytes of zero bytes, and on a large
// clean log. Each is signalled while it works and must be gone well within
// the bound (a guard against a hang; the stop itself takes milliseconds).
// Before, follow looked at the signals only between its waits: it read on
// through the whole of a file, and for ever through /dev/zero, writing
// stray reports.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

constexpr int kSignalBase = 128;
constexpr int kBoundMs = 2000;   // well above the milliseconds a stop takes
constexpr int kWorkingMs = 300;  // how long each runs before its signal
constexpr off_t kSparseSize = off_t{64} << 30;
constexpr size_t kCopies = 20000;  // entries of the stray-heavy and the clean log

enum class Input { StrayHeavy, DevZero, Sparse, LargeClean };
enum class Command { Follow, Show, Report };

struct Case {
  Input input;
  Command command;
};

std::string CaseName(const Case& c) {
  static const char* kInputs[] = {"StrayHeavy", "DevZero", "Sparse", "LargeClean"};
  static const char* kCommands[] = {"Follow", "Show", "Report"};
  return std::string(kCommands[static_cast<int>(c.command)]) + kInputs[static_cast<int>(c.input)];
}

std::string Name(const ::testing::TestParamInfo<Case>& info) {
  return CaseName(info.param);
}

// Test lists (and so ctest's names) show a case by its name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) {
  *os << CaseName(c);
}

// One text entry as the control writes it.
std::string OneEntry(const TempDir& dir) {
  WriteFile(dir.Path("one.lua"),
            "local c = AddControl('DIzez')\n"
            "c.LogEnabled = true\nc.ErrorLogName = 'one.log'\nc.ErrorLevelOVD = 60\n"
            "c.ErrorNumber = 1042\n");
  const ToolRun run = RunTool({"run", "--face", "none", "one.lua"}, dir.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return ReadFile(dir.Path("one.log"));
}

// Makes the input at log; for follow on /dev/zero, a log the name is swapped
// from later.
void MakeInput(const TempDir& dir, Input input, const std::string& log) {
  const std::string entry = OneEntry(dir);
  ASSERT_FALSE(entry.empty());
  std::string bytes;
  switch (input) {
    case Input::StrayHeavy:
    case Input::LargeClean:
      bytes.reserve(kCopies * (entry.size() + 16));
      for (size_t k = 0; k < kCopies; ++k) {
        bytes += entry;
        if (input == Input::StrayHeavy) bytes += "outside line\n";
      }
      WriteFile(log, bytes);
      break;
    case Input::DevZero:
      ASSERT_EQ(::symlink("/dev/zero", log.c_str()), 0);
      break;
    case Input::Sparse:
      WriteFile(log, "");
      ASSERT_EQ(::truncate(log.c_str(), kSparseSize), 0);
      break;
  }
}

std::vector<std::string> Args(Command command, const std::string& log) {
  switch (command) {
    case Command::Follow:
      return {"log", "follow", "--from-start", log};
    case Command::Show:
      return {"log", "show", "--format", "json", log};
    case Command::Report:
      return {"log", "report", log, "-o", "page.html"};
  }
  return {};
}

class SignalStopsTheRead : public ::testing::TestWithParam<Case> {};

TEST_P(SignalStopsTheRead, WithinTheBound) {
  const Case c = GetParam();
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal == SIGTERM ? "TERM" : "INT");
    TempDir dir;
    const std::string log = dir.Path("app.log");
    const bool swap = c.input == Input::DevZero && c.command == Command::Follow;
    MakeInput(dir, swap ? Input::LargeClean : c.input, log);
    if (HasFatalFailure()) return;
    ToolProcess tool(Args(c.command, log), dir.Root());
    if (swap) {
      // Followed while a regular file, then the name leads to /dev/zero.
      tool.Drain(kWorkingMs);
      ASSERT_EQ(::symlink("/dev/zero", dir.Path("zero").c_str()), 0);
      ASSERT_EQ(::rename(dir.Path("zero").c_str(), log.c_str()), 0);
    }
    tool.Drain(kWorkingMs);
    const auto sent = std::chrono::steady_clock::now();
    const int status = tool.Signal(signal, kBoundMs);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - sent)
                        .count();
    RecordProperty(signal == SIGTERM ? "term_stop_ms" : "int_stop_ms", static_cast<int>(ms));
    ASSERT_NE(status, -1) << "still running " << kBoundMs << " ms after the signal";
    if (c.command == Command::Follow) {
      // follow ends cleanly, as at the end of its work.
      EXPECT_EQ(status, 0) << tool.Err().substr(0, 2000);
    } else {
      // A read that was still going is ended by the signal itself.
      EXPECT_TRUE(status == 0 || status == kSignalBase + signal) << status;
    }
    if (c.input == Input::DevZero && c.command == Command::Follow) {
      const std::string err = tool.Err();
      EXPECT_NE(err.find("not a regular file; waiting for a log there"), std::string::npos)
          << err.substr(0, 2000);
      EXPECT_LT(err.size(), 1000u) << "nothing is read from the device";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    LogCommands, SignalStopsTheRead,
    ::testing::Values(
        Case{Input::StrayHeavy, Command::Follow}, Case{Input::StrayHeavy, Command::Show},
        Case{Input::StrayHeavy, Command::Report}, Case{Input::DevZero, Command::Follow},
        Case{Input::DevZero, Command::Show}, Case{Input::DevZero, Command::Report},
        Case{Input::Sparse, Command::Follow}, Case{Input::Sparse, Command::Show},
        Case{Input::Sparse, Command::Report}, Case{Input::LargeClean, Command::Follow},
        Case{Input::LargeClean, Command::Show}, Case{Input::LargeClean, Command::Report}),
    Name);

// follow given a name that leads to no regular file says so once and waits;
// once a log is there, it follows that.
TEST(LogFollow, ANameThatIsNoRegularFileIsWaitedOn) {
  TempDir dir;
  const std::string log = dir.Path("app.log");
  ASSERT_EQ(::symlink("/dev/zero", log.c_str()), 0);
  ToolProcess follow({"log", "follow", "--from-start", "--format", "csv", log}, dir.Root());
  follow.Drain(kWorkingMs);
  const std::string entry = OneEntry(dir);
  WriteFile(dir.Path("new.log"), entry);
  ASSERT_EQ(::rename(dir.Path("new.log").c_str(), log.c_str()), 0);
  const auto header = follow.ReadLine(10000);
  ASSERT_TRUE(header.has_value()) << follow.Err();
  const auto line = follow.ReadLine(10000);
  ASSERT_TRUE(line.has_value()) << follow.Err();
  EXPECT_NE(line->find(",1042,"), std::string::npos) << *line;
  EXPECT_EQ(follow.Signal(SIGTERM, kBoundMs), 0);
  const std::string err = follow.Err();
  EXPECT_EQ(err, "dizez: " + log + ": not a regular file; waiting for a log there\n");
}

}  // namespace
