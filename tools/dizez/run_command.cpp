// `dizez run`: one host task running a Lua script as the application, with
// one form (loaded from a form file when given) and the message boxes
// answered from --answers, then by the chosen face (windows, the terminal,
// or none).
#include <signal.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "answers.h"
#include "commands.h"
#include "face_option.h"
#include "form_host.h"
#include "script_host.h"
#include "tool_error.h"
#include "warnings.h"

namespace dizez::tool {
namespace {

// Whether the boxes go on standard error as well, so that a run can be
// followed: when nobody sees them, or they are windows and standard error
// is no terminal.
bool Traced(FaceKind shown) {
  if (shown == FaceKind::None) return true;
  return shown == FaceKind::Window && ::isatty(STDERR_FILENO) != 1;
}

// The running application's module file name: the script's absolute path
// ("-" for a script read from standard input).
std::string ApplicationPath(const std::string& script) {
  if (script == "-") return script;
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(script, error);
  return error ? script : absolute.lexically_normal().string();
}

// An interrupt (Ctrl-C) stops the script at its next instruction; a box
// waiting for an answer on the terminal answers as one not shown. The host
// then shuts down in order and the run ends with "interrupted".
volatile std::sig_atomic_t g_interrupted = 0;
ScriptHost* g_runningScript = nullptr;

void OnInterrupt(int) {
  g_interrupted = 1;
  // A box about to read its answer, not only one reading it, answers 0.
  SetInputInterrupted(true);
  if (g_runningScript != nullptr) g_runningScript->Interrupt();
}

// Catches SIGINT while it lives (without restarting reads, so that a box's
// read returns); puts the former handling back.
class InterruptCatcher {
 public:
  explicit InterruptCatcher(ScriptHost& script) {
    g_runningScript = &script;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &former_);
  }
  ~InterruptCatcher() {
    ::sigaction(SIGINT, &former_, nullptr);
    g_runningScript = nullptr;
    SetInputInterrupted(false);
  }
  InterruptCatcher(const InterruptCatcher&) = delete;
  InterruptCatcher& operator=(const InterruptCatcher&) = delete;

 private:
  struct sigaction former_ {};
};

// DIZEZ_DURABLE_LOGS=1 (or any value but "" and "0") asks for durable logs.
bool DurableLogsAsked() {
  const char* value = std::getenv("DIZEZ_DURABLE_LOGS");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

}  // namespace

int RunScript(const RunOptions& options) {
  if (options.script.empty()) throw UsageError("run: a SCRIPT is required");
  const std::string& script = options.script.front();
  const std::vector<std::string> args(options.script.begin() + 1, options.script.end());

  FaceOptions face;
  face.kind = ChosenFace(options.face);
  face.answers = ParseAnswers(options.answers);

  SetQuiet(options.quiet);
  WarnForTheHost();
  const std::shared_ptr<Library> library = LoadControlLibrary();
  HostOptions hostOptions;
  hostOptions.mode = options.design ? Mode::Design : Mode::Run;
  hostOptions.applicationPath = ApplicationPath(script);
  hostOptions.durableLogs = DurableLogsAsked();
  Host host(hostOptions);
  try {
    host.Use(library);
  } catch (const Error& error) {
    throw Failure(error.what());
  }
  if (Traced(UseFace(face))) {
    face.trace = stderr;
    UseFace(face);
  }
  Form& form = host.CreateForm(kFormName);
  if (!options.form.empty()) LoadFormFile(form, options.form);

  ScriptOutcome outcome;
  g_interrupted = 0;
  {
    ScriptHost lua(form, script, args);
    InterruptCatcher catcher(lua);
    outcome = lua.Run();
  }
  std::fflush(stdout);
  SetUserInterface(FaceOptions{});
  if (outcome.interrupted || g_interrupted != 0) throw Interrupted();
  if (!outcome.message.empty()) throw Failure(outcome.message);
  return outcome.exitCode;
}

}  // namespace dizez::tool
