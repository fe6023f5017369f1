// `dizez run`: one host task running a Lua script as the application, with
// one form (loaded from a form file when given) and the message boxes
// answered from --answers, then on the terminal, else not shown.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "answers.h"
#include "commands.h"
#include "form_host.h"
#include "script_host.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

bool Interactive() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1;
}

// The running application's module file name: the script's absolute path.
std::string ApplicationPath(const std::string& script) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(script, error);
  return error ? script : absolute.lexically_normal().string();
}

}  // namespace

int RunScript(const RunOptions& options) {
  if (options.script.empty()) throw UsageError("run: a SCRIPT is required");
  const std::string& script = options.script.front();
  const std::vector<std::string> args(options.script.begin() + 1, options.script.end());

  FaceOptions face;
  face.kind = FaceKind::Scripted;
  face.answers = ParseAnswers(options.answers);
  face.fallBackToTerminal = Interactive();
  face.trace = Interactive() ? nullptr : stderr;  // so that a run can be followed

  const std::shared_ptr<Library> library = LoadControlLibrary();
  HostOptions hostOptions;
  hostOptions.mode = options.design ? Mode::Design : Mode::Run;
  hostOptions.applicationPath = ApplicationPath(script);
  Host host(hostOptions);
  try {
    host.Use(library);
  } catch (const Error& error) {
    throw Failure(error.what());
  }
  SetUserInterface(face);
  Form& form = host.CreateForm(kFormName);
  if (!options.form.empty()) LoadFormFile(form, options.form);

  ScriptOutcome outcome;
  {
    ScriptHost lua(form, script, args);
    outcome = lua.Run();
  }
  std::fflush(stdout);
  SetUserInterface(FaceOptions{});
  if (!outcome.message.empty()) throw Failure(outcome.message);
  return outcome.exitCode;
}

}  // namespace dizez::tool
