// The Lua host of `dizez run`: one Lua state with the standard libraries,
// the script's `arg`, AddControl, the action constants, and every control of
// the form as a global whose fields are its properties; events call global
// functions named <control>_<event>.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dizez/host.h"

namespace dizez::tool {

struct ScriptState;

// How a script ended.
struct ScriptOutcome {
  int exitCode = 0;          // 0 when it ran to its end; os.exit's code; 1 on an error
  std::string message;       // the error, "file:line: message"; "" otherwise
  bool interrupted = false;  // stopped by Interrupt()
};

class ScriptHost {
 public:
  // scriptName is the script's path as the user gave it (errors name it
  // so), "-" for standard input; form must outlive the ScriptHost.
  ScriptHost(Form& form, std::string scriptName, std::vector<std::string> args);
  ~ScriptHost();
  ScriptHost(const ScriptHost&) = delete;
  ScriptHost& operator=(const ScriptHost&) = delete;

  // Loads the script and runs it to its end or to its first error.
  ScriptOutcome Run();
  // Asks the running script to stop at its next instruction, as os.exit(130)
  // would. Safe to call from a signal handler.
  void Interrupt();

 private:
  std::unique_ptr<ScriptState> state_;
};

}  // namespace dizez::tool
