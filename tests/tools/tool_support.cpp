// Directory listings and subprocess runs of the built tool.
#include "tool_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/tested_tool.h"

namespace dizez_tool_test {
namespace {

#ifndef DIZEZ_NO_FIXED_CLOCK
constexpr char kFakeTimeLibrary[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
constexpr char kWorkedExampleTime[] = "1994-03-08 14:05:09";
#endif
// Added to the signal number when a signal ended the tool, as shells do: SIGTERM, 15, gives 143.
constexpr int kSignalBase = 128;
// The child leaves with this code when its setup or the exec fails, so a test sees 127 instead of
// an exception.
constexpr int kExecFailed = 127;

using Environment = std::map<std::string, std::string>;
using Clock = std::chrono::steady_clock;

// A command line as execvp takes it, made before the fork.
class CommandLine {
 public:
  CommandLine(const std::string& tool, const std::vector<std::string>& args) : words_{tool} {
    words_.insert(words_.end(), args.begin(), args.end());
    for (std::string& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  char* const* Argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// In the child: standard input, output and error from in, out and err, the
// directory cwd, environment set (and, withoutDesktop, no desktop and no
// chosen face unless the test gives them: the tests run the same at a
// desktop as in CI), signals as a shell in the foreground leaves them
// whatever this test inherited, then the command (a bare name through
// PATH). Exits 127 when any of it fails.
[[noreturn]] void BecomeTool(int in, int out, int err, const std::string& cwd,
                             const Environment& environment, bool withoutDesktop,
                             const CommandLine& command) {
  if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
      ::dup2(err, 2) < 0 || ::chdir(cwd.c_str()) != 0) {
    ::_exit(kExecFailed);
  }
  if (withoutDesktop) {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DIZEZ_FACE"}) ::unsetenv(name);
  }
  for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
  ::signal(SIGINT, SIG_DFL);
  ::signal(SIGTERM, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execvp(command.Argv()[0], command.Argv());
  ::_exit(kExecFailed);
}

// Waits for child (options as waitpid takes them) through interruptions.
int WaitFor(pid_t child, int options) {
  int status = 0;
  while (::waitpid(child, &status, options) < 0) {
  }
  return status;
}

// The exit code of a status that waitpid gave: 128 + the signal if killed.
int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : kSignalBase + WTERMSIG(status);
}

// The milliseconds left until deadline, 0 once it has passed.
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// Follows links, so a link whose target is gone counts as not existing.
bool FileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

// Sorted because the directory is read in no particular order, so that tests can compare the
// result with a fixed list. Gives bare names and does not go into subdirectories.
std::vector<std::string> ListDirectory(const std::string& path) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd,
                const std::map<std::string, std::string>& environment, const std::string& input) {
  return RunToolAt(dizez_test::TestedTool(DIZEZ_TOOL), args, cwd, environment, input);
}

ToolRun RunToolAt(const std::string& tool, const std::vector<std::string>& args,
                  const std::string& cwd, const std::map<std::string, std::string>& environment,
                  const std::string& input) {
  TempDir capture;
  const std::string inPath = input.empty() ? "/dev/null" : capture.Path("in");
  if (!input.empty()) WriteFile(inPath, input);
  const std::string outPath = capture.Path("out");
  const std::string errPath = capture.Path("err");
  const CommandLine command(tool, args);
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    BecomeTool(::open(inPath.c_str(), O_RDONLY),
               ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
               ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), cwd, environment, true,
               command);
  }
  ToolRun run;
  run.exitCode = ExitCode(WaitFor(child, 0));
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

ToolProcess::ToolProcess(const std::vector<std::string>& args, const std::string& cwd,
                         const std::map<std::string, std::string>& environment) {
  const CommandLine command(dizez_test::TestedTool(DIZEZ_TOOL), args);
  const std::string errPath = capture_.Path("err");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    BecomeTool(::open("/dev/null", O_RDONLY), fds[1],
               ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), cwd, environment, false,
               command);
  }
  ::close(fds[1]);
  out_ = fds[0];
}

// Ends a tool that is still running, so that none outlives its test.
ToolProcess::~ToolProcess() {
  if (pid_ > 0) Stop();
  if (out_ >= 0) ::close(out_);
}

bool ToolProcess::ReadBefore(std::chrono::steady_clock::time_point deadline, bool keep) {
  while (out_ >= 0) {
    const int left = MillisecondsLeft(deadline);
    if (left == 0) return false;
    pollfd watch{out_, POLLIN, 0};
    if (::poll(&watch, 1, left) <= 0) continue;
    char chunk[65536];
    const ssize_t got = ::read(out_, chunk, sizeof chunk);
    if (got <= 0) {
      ::close(out_);
      out_ = -1;
      return false;
    }
    if (keep) pending_.append(chunk, static_cast<size_t>(got));
    return true;
  }
  return false;
}

std::optional<std::string> ToolProcess::ReadLine(int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    if (!ReadBefore(deadline, true)) return std::nullopt;
  }
}

int ToolProcess::Stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  const int status = WaitFor(pid_, 0);
  pid_ = -1;
  return ExitCode(status);
}

int ToolProcess::Signal(int signal, int timeoutMs) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal);
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      WaitFor(pid_, 0);
      pid_ = -1;
      return -1;
    }
    Drain(10);
  }
  pid_ = -1;
  return ExitCode(status);
}

void ToolProcess::Drain(int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (ReadBefore(deadline, false)) {
  }
  // Once the output has ended the rest of the time passes all the same.
  const int left = MillisecondsLeft(deadline);
  if (left > 0) ::poll(nullptr, 0, left);
}

void ToolProcess::Pause() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGSTOP);
  // Stopped once waitpid says so: nothing it does comes after this.
  WaitFor(pid_, WUNTRACED);
}

void ToolProcess::Resume() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

// While the tool runs this is only what it has written so far.
std::string ToolProcess::Err() const {
  return ReadFile(capture_.Path("err"));
}

// Environment entries that pin the tool's clock. The map is empty when the library is not
// installed and the tool then runs on real time, so a test that expects the fixed time must check
// for that.
std::map<std::string, std::string> FixedClock() {
#ifdef DIZEZ_NO_FIXED_CLOCK
  return {};
#else
  if (!FileExists(kFakeTimeLibrary)) return {};
  // TZ is set so that local time in the tool does not depend on the machine's zone.
  return {{"LD_PRELOAD", kFakeTimeLibrary}, {"FAKETIME", kWorkedExampleTime}, {"TZ", "UTC"}};
#endif
}

}  // namespace dizez_tool_test
