// Directory listings and subprocess runs of the built tool.
#include "tool_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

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
  TempDir capture;
  const std::string inPath = input.empty() ? "/dev/null" : capture.Path("in");
  if (!input.empty()) WriteFile(inPath, input);
  const std::string outPath = capture.Path("out");
  const std::string errPath = capture.Path("err");
  std::vector<std::string> argv{DIZEZ_TOOL};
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
    ::execv(pointers[0], pointers.data());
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

std::map<std::string, std::string> FixedClock() {
#ifdef DIZEZ_NO_FIXED_CLOCK
  return {};
#else
  if (!FileExists(kFakeTimeLibrary)) return {};
  return {{"LD_PRELOAD", kFakeTimeLibrary}, {"FAKETIME", kWorkedExampleTime}, {"TZ", "UTC"}};
#endif
}

}  // namespace dizez_tool_test
