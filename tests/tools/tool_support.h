// Helpers for the tool's tests: a temporary directory, whole-file reads and
// writes, and running the built dizez tool as a subprocess.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace dizez_tool_test {

// A fresh directory, removed with its content on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Root() const { return root_; }
  std::string Path(const std::string& name) const { return root_ + "/" + name; }

 private:
  std::string root_;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);
bool FileExists(const std::string& path);
// The names in a directory, sorted.
std::vector<std::string> ListDirectory(const std::string& path);

struct ToolRun {
  int exitCode = -1;  // the exit status, or 128 + signal
  std::string out;
  std::string err;
};

// Runs build/bin/dizez with args in directory cwd, stdin from /dev/null,
// with the extra environment variables given.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& cwd,
                const std::map<std::string, std::string>& environment = {});

// The environment that fixes the clock at the worked examples' time with
// libfaketime, or an empty map when there is no fixed clock in this build.
std::map<std::string, std::string> FixedClock();

}  // namespace dizez_tool_test
