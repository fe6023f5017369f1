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
#include "command_line.h"
#include "commands.h"
#include "face_option.h"
#include "form_host.h"
#include "script_host.h"
#include "tool_command.h"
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
  if (script.empty()) throw UsageError("run: \"\" names no SCRIPT");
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
  // Answers meant for boxes that never came: a script that ran to its end
  // went otherwise than the list expected.
  const size_t unused = UnusedAnswers();
  if (unused != 0 && !outcome.interrupted && g_interrupted == 0 && outcome.message.empty()) {
    Warn(std::to_string(unused) + (unused == 1 ? " answer" : " answers") + " of --answers " +
         (unused == 1 ? "was" : "were") + " not used");
  }
  SetUserInterface(FaceOptions{});
  if (outcome.interrupted || g_interrupted != 0) throw Interrupted();
  if (!outcome.message.empty()) throw Failure(outcome.message);
  return outcome.exitCode;
}

namespace {

class RunCommand : public ToolCommand {
 public:
  RunCommand(CLI::App& app, UsageFormatter& usage) {
    command_ = app.add_subcommand("run", "Run a Lua script as the application");
    command_->add_option("--form", options_.form, "Place the controls of this form file first")
        ->type_name("FILE");
    command_
        ->add_option("--answers", options_.answers,
                     "Answers of the message boxes, in order: ok, cancel, abort, retry, "
                     "ignore, yes, no or 1 to 7, comma separated")
        ->type_name("LIST");
    command_->add_flag("--design", options_.design,
                       "Run with the host at design time, as the form designer does: "
                       "properties have their design-time access, and one the design-time "
                       "list does not show (ErrorNumber, LogOnly, ...) cannot be set");
    command_->add_flag("-q,--quiet", options_.quiet, "Write no warnings about lost work");
    AddFaceOption(command_, &options_.face, "the --answers only");
    command_->prefix_command();
    usage.SetUsage(command_,
                   "dizez run [--form FILE] [--answers LIST] [--design] [--quiet] "
                   "[--face FACE] SCRIPT [ARG...]");
    command_->footer(
        "SCRIPT is a Lua file, or - to read the script from standard input. Everything after\n"
        "SCRIPT is the script's own (its arg table). Put -- before a SCRIPT whose name\n"
        "begins with -.");
  }

  bool Chosen() const override { return command_->parsed(); }

  // The script and its arguments: the words after "--", else what the parser
  // left, where a first word like an option is one run does not know.
  int Run(const ParsedLine& line) override {
    options_.script = line.separated ? line.afterSeparator : command_->remaining();
    if (!line.separated && !options_.script.empty() && options_.script.front().size() > 1 &&
        options_.script.front()[0] == '-') {
      throw UsageError("run: unknown option " + Shortened(options_.script.front()));
    }
    return RunScript(options_);
  }

 private:
  CLI::App* command_;
  RunOptions options_;
};

}  // namespace

std::unique_ptr<ToolCommand> RunCommandLine(CLI::App& app, UsageFormatter& usage) {
  return std::make_unique<RunCommand>(app, usage);
}

}  // namespace dizez::tool
