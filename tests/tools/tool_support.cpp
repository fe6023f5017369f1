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
constexpr int kSignalBase = 128;
constexpr int kExecFailed = 127;

}  // namespace

bool FileExists(const std::string& path) {
  return std::filesystem::exists(path);
}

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
  std::vector<std::string> argv{tool};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);

  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    const int in = ::open(inPath.c_str(), O_RDONLY);
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 ||
        ::dup2(err, 2) < 0 || ::chdir(cwd.c_str()) != 0) {
      ::_exit(kExecFailed);
    }
    // No desktop and no chosen face unless the test gives them: the tests
    // run the same at a desktop as in CI.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DIZEZ_FACE"}) ::unsetenv(name);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    // As a shell in the foreground starts it, whatever this test inherited.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execvp(pointers[0], pointers.data());  // a bare name through PATH
    ::_exit(kExecFailed);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
  }
  ToolRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : kSignalBase + WTERMSIG(status);
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

ToolProcess::ToolProcess(const std::vector<std::string>& args, const std::string& cwd,
                         const std::map<std::string, std::string>& environment) {
  std::vector<std::string> argv{dizez_test::TestedTool(DIZEZ_TOOL)};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> pointers;
  for (std::string& arg : argv) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  const std::string errPath = capture_.Path("err");
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(fds[1], 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(cwd.c_str()) != 0) {
      ::_exit(kExecFailed);
    }
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    // As a shell in the foreground starts it, whatever this test inherited.
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execvp(pointers[0], pointers.data());  // a bare name through PATH
    ::_exit(kExecFailed);
  }
  ::close(fds[1]);
  out_ = fds[0];
}

ToolProcess::~ToolProcess() {
  if (pid_ > 0) Stop();
  if (out_ >= 0) ::close(out_);
}

std::optional<std::string> ToolProcess::ReadLine(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (true) {
    const size_t newline = pending_.find('\n');
    if (newline != std::string::npos) {
      std::string line = pending_.substr(0, newline);
      pending_.erase(0, newline + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || out_ < 0) return std::nullopt;
    pollfd watch{out_, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[4096];
    const ssize_t got = ::read(out_, chunk, sizeof chunk);
    if (got <= 0) {
      ::close(out_);
      out_ = -1;
      return std::nullopt;
    }
    pending_.append(chunk, static_cast<size_t>(got));
  }
}

int ToolProcess::Stop() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : kSignalBase + WTERMSIG(status);
}

int ToolProcess::Signal(int signal, int timeoutMs) {
  if (pid_ <= 0) return -1;
  ::kill(pid_, signal);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      while (::waitpid(pid_, &status, 0) < 0) {
      }
      pid_ = -1;
      return -1;
    }
    Drain(10);
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : kSignalBase + WTERMSIG(status);
}

void ToolProcess::Drain(int ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    if (out_ < 0) {
      ::poll(nullptr, 0, static_cast<int>(left.count()));
      return;
    }
    pollfd watch{out_, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) continue;
    char chunk[65536];
    const ssize_t got = ::read(out_, chunk, sizeof chunk);
    if (got <= 0) {
      ::close(out_);
      out_ = -1;
    }
  }
}

void ToolProcess::Pause() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGSTOP);
  // Stopped once waitpid says so: nothing it does comes after this.
  int status = 0;
  while (::waitpid(pid_, &status, WUNTRACED) < 0) {
  }
}

void ToolProcess::Resume() {
  if (pid_ > 0) ::kill(pid_, SIGCONT);
}

std::string ToolProcess::Err() const {
  return ReadFile(capture_.Path("err"));
}

std::map<std::string, std::string> FixedClock() {
#ifdef DIZEZ_NO_FIXED_CLOCK
  return {};
#else
  if (!FileExists(kFakeTimeLibrary)) return {};
  return {{"LD_PRELOAD", kFakeTimeLibrary}, {"FAKETIME", kWorkedExampleTime}, {"TZ", "UTC"}};
#endif
}

}  // namespace dizez_tool_test
