// Ctrl-C at a message box on a terminal: the box answers as one not shown,
// the pass finishes and logs its entry, the script stops there, and the run
// ends with "dizez: interrupted" and exit status 130.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

constexpr int kInterruptedStatus = 130;
constexpr auto kPatience = std::chrono::seconds(20);

// Reads what the terminal shows until it holds `until` or the child closes
// it; false when neither happened in time.
bool ReadUntil(int terminal, std::string* shown, const std::string& until) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  while (until.empty() || shown->find(until) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    pollfd ready{terminal, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) continue;
    char bytes[512];
    const ssize_t got = ::read(terminal, bytes, sizeof bytes);
    if (got <= 0) return until.empty();  // the child closed the terminal
    shown->append(bytes, static_cast<size_t>(got));
  }
  return true;
}

TEST(Interrupt, CtrlCAtABoxEndsTheRunAfterThePass) {
  TempDir dir;
  WriteFile(dir.Path("app.lua"),
            "local c = AddControl('DIzez')\n"
            "c.LogEnabled = true\nc.ErrorLogName = 'app.log'\nc.ErrorLevelOVD = 25\n"
            "c.ErrorNumber = 7\nprint('not reached')\n");
  int terminal = -1;
  const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::chdir(dir.Root().c_str()) != 0) ::_exit(127);
    ::execl(DIZEZ_TOOL, DIZEZ_TOOL, "run", "app.lua", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  std::string shown;
  const bool asked = ReadUntil(terminal, &shown, "answer> ");
  EXPECT_TRUE(asked) << shown;
  if (asked) {
    const char interrupt = '\x03';  // the terminal turns it into SIGINT
    EXPECT_EQ(::write(terminal, &interrupt, 1), 1);
  } else {
    ::kill(child, SIGKILL);
  }
  ReadUntil(terminal, &shown, "");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ::close(terminal);
  ASSERT_TRUE(WIFEXITED(status)) << shown;
  EXPECT_EQ(WEXITSTATUS(status), kInterruptedStatus) << shown;
  EXPECT_NE(shown.find("dizez: interrupted"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("not reached"), std::string::npos) << shown;
  // The pass ran to its end: its entry is in the log, with no answer.
  const std::string log = ReadFile(dir.Path("app.log"));
  EXPECT_NE(log.find("The User Chose: NONE"), std::string::npos) << log;
}

}  // namespace
