// Helpers for the tool's tests: the scratch files every test program uses,
// directory listings, and running the built dizez tool as a subprocess.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch.h"

namespace dizez_tool_test {

using dizez_test::ReadFile;
using dizez_test::TempDir;
using dizez_test::WriteFile;
bool FileExists(const std::string& path);
// The names in a directory, sorted.
std::vector<std::string> ListDirectory(const std::string& path);

struct ToolRun {
  int exitCode = -1;  // the exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs build/bin/dizez with args in directory cwd, without DISPLAY,
// WAYLAND_DISPLAY and DIZEZ_FACE, with the extra environment variables
// given, stdin reading input (/dev/null when empty).
ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd,
                const std::map<std::string, std::string>& environment = {},
                const std::string& input = "");
// The same with the tool at another path (a copy of the build's, say).
ToolRun RunToolAt(const std::string& tool, const std::vector<std::string>& args,
                  const std::string& cwd,
                  const std::map<std::string, std::string>& environment = {},
                  const std::string& input = "");

// The built tool running in the background, its standard output read line
// by line as it comes (standard error to a file), for commands that run on
// (log follow). The destructor ends it if it still runs.
class ToolProcess {
 public:
  ToolProcess(const std::vector<std::string>& args, const std::string& cwd,
              const std::map<std::string, std::string>& environment = {});
  ~ToolProcess();
  ToolProcess(const ToolProcess&) = delete;
  ToolProcess& operator=(const ToolProcess&) = delete;
  // The next line of its output (without the newline), or nullopt when none
  // came within timeoutMs or the output ended.
  std::optional<std::string> ReadLine(int timeoutMs);
  // Sends SIGTERM and waits; returns the exit code (128 + signal if killed).
  int Stop();
  // Sends signal and waits at most timeoutMs, reading its output on;
  // returns the exit code, or -1 when it still ran (it is then killed).
  int Signal(int signal, int timeoutMs);
  // Reads and drops its output for ms milliseconds.
  void Drain(int ms);
  // Stops it where it is (SIGSTOP), and lets it go on (SIGCONT).
  void Pause();
  void Resume();
  std::string Err() const;

 private:
  // Waits for output until deadline and reads what came, into pending_ when
  // keep (else dropped): false at the deadline or at the output's end.
  bool ReadBefore(std::chrono::steady_clock::time_point deadline, bool keep);

  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
  TempDir capture_;
};

// The environment that fixes the clock at the worked examples' time with
// libfaketime, or an empty map when there is no fixed clock in this build.
std::map<std::string, std::string> FixedClock();

}  // namespace dizez_tool_test
