// The dizez command line: run, properties, about, design, table (compile,
// dump, check) and log (show, follow, report). Exit status 0 when all went well,
// 1 when the command failed, 2 for a usage error, 130 when interrupted; every
// error is one line (a line each for a table source's errors) that begins
// with "dizez: ".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "cli.h"
#include "command_line.h"
#include "commands.h"
#include "common/ascii.h"
#include "face_option.h"
#include "log_tools.h"
#include "tool_error.h"
#include "warnings.h"

#ifndef DIZEZ_VERSION
#define DIZEZ_VERSION "unknown"
#endif

namespace {

using namespace dizez::tool;

constexpr char kDescription[] =
    "dizez: run applications that use the DIzez error-handling control, look at and\n"
    "edit its design-time properties, build its message tables and read its logs back.";

// Each line of message, after "dizez: ".
void PrintError(const std::string& message) {
  std::istringstream lines(message);
  std::string line;
  while (std::getline(lines, line)) std::fprintf(stderr, "dizez: %s\n", line.c_str());
}

int Usage(const std::string& message) {
  PrintError(message);
  return kExitUsage;
}

int Failed(const std::string& message) {
  PrintError(message);
  return kExitFailure;
}

// A parser's own text, as a last resort: "Could not convert: --count = abc"
// in plain words (an integer it could not take is out of range), any other
// with its first letter lowered.
std::string Plain(const CLI::App* command, std::string text) {
  constexpr std::string_view kConversion = "Could not convert: ";
  const size_t equals = text.find(" = ");
  if (text.compare(0, kConversion.size(), kConversion) == 0 && equals != std::string::npos) {
    const size_t name = kConversion.size();
    const std::string option = text.substr(name, equals - name);
    const std::string value = text.substr(equals + 3);
    const size_t digits = value.find_first_not_of("+-") == 1 ? 1 : 0;
    const bool integer =
        value.size() > digits && value.find_first_not_of("0123456789", digits) == std::string::npos;
    text = integer ? option + " = " + Shortened(value) + " is out of range"
                   : option + " takes a number, not " + Shortened(value);
  }
  // "--count: takes ..." from a check of the value: "--count takes ...".
  const size_t takes = text.find(": takes ");
  if (takes != std::string::npos && text[0] == '-' && text.find(' ') > takes) text.erase(takes, 1);
  // "Could ..." lowered, a name such as "FILE is required" kept.
  if (text.size() > 1 && !(text[1] >= 'A' && text[1] <= 'Z')) text[0] = ascii::Folded(text[0]);
  const std::string path = CommandPath(command);
  return path.empty() ? text : path + ": " + text;
}

// Runs a chosen command: its failures as the tool reports them.
template <typename Command>
int Handled(Command&& command) {
  try {
    return command();
  } catch (const UsageError& error) {
    return Usage(error.what());
  } catch (const Interrupted&) {
    PrintError("interrupted");
    return kExitInterrupted;
  } catch (const Failure& error) {
    return Failed(error.what());
  } catch (const std::exception& error) {
    return Failed(error.what());
  }
}

int Main(int argc, char** argv) {
  // "dizez run SCRIPT [ARG...]", an application started with no option: the
  // parser would find just this (the script and its arguments as they
  // stand), and building it took a tenth of what starting such a run costs.
  if (argc >= 3 && std::strcmp(argv[1], "run") == 0 && argv[2][0] != '-') {
    RunOptions run;
    run.script.assign(argv + 2, argv + argc);
    return Handled([&] { return RunScript(run); });
  }

  const StandardStreams streams;
  CLI::App app(kDescription, "dizez");
  auto formatter = std::make_shared<UsageFormatter>();
  app.formatter(formatter);
  app.require_subcommand(0, 1);
  bool version = false;
  app.add_flag("--version", version, "Print the version and exit");
  formatter->SetUsage(&app, "dizez [--version] [--help] COMMAND [ARG...]");

  // The commands this command line can reach: the one its first word names,
  // or every one (for the help, the suggestions and the errors). Building
  // the parsers of the others took an eighth of what starting a run costs.
  const std::string first = argc > 1 ? argv[1] : "";
  constexpr const char* kCommands[] = {"run", "properties", "about", "design", "table", "log"};
  const bool named =
      std::find(std::begin(kCommands), std::end(kCommands), first) != std::end(kCommands);
  const auto reaches = [&](const char* command) { return !named || first == command; };

  RunOptions run;
  CLI::App* runCommand = nullptr;
  if (reaches("run")) {
    runCommand = app.add_subcommand("run", "Run a Lua script as the application");
    runCommand->add_option("--form", run.form, "Place the controls of this form file first")
        ->type_name("FILE");
    runCommand
        ->add_option("--answers", run.answers,
                     "Answers of the message boxes, in order: ok, cancel, abort, retry, "
                     "ignore, yes, no or 1 to 7, comma separated")
        ->type_name("LIST");
    runCommand->add_flag("--design", run.design,
                         "Run with the host at design time, as the form designer does: "
                         "properties have their design-time access and setting ErrorNumber "
                         "runs no pass");
    runCommand->add_flag("-q,--quiet", run.quiet, "Write no warnings about lost work");
    AddFaceOption(runCommand, &run.face, "the --answers only");
    runCommand->prefix_command();
    formatter->SetUsage(runCommand,
                        "dizez run [--form FILE] [--answers LIST] [--design] [--quiet] "
                        "[--face FACE] SCRIPT [ARG...]");
    runCommand->footer(
        "SCRIPT is a Lua file, or - to read the script from standard input. Everything after\n"
        "SCRIPT is the script's own (its arg table). Put -- before a SCRIPT whose name\n"
        "begins with -.");
  }

  PropertiesOptions properties;
  CLI::App* propertiesCommand = nullptr;
  if (reaches("properties")) {
    propertiesCommand = app.add_subcommand("properties", "List a control's design-time properties");
    propertiesCommand->add_option("--form", properties.form, "Load the controls of this form file")
        ->type_name("FILE");
    propertiesCommand
        ->add_option("CONTROL", properties.control,
                     "The control to list (the form's only one by default)")
        ->type_name("");
    propertiesCommand
        ->add_option("--set", properties.sets, "Set a design-time property first (repeatable)")
        ->type_name("NAME=VALUE")
        ->allow_extra_args(false);
    propertiesCommand->add_option("--save", properties.save, "Save the form to this file")
        ->type_name("FILE");
    formatter->SetUsage(propertiesCommand,
                        "dizez properties [--form FILE] [CONTROL] [--set NAME=VALUE ...] "
                        "[--save FILE]");
  }

  AboutOptions about;
  CLI::App* aboutCommand = nullptr;
  if (reaches("about")) {
    aboutCommand = app.add_subcommand("about", "Show the control's About box");
    formatter->SetUsage(aboutCommand, "dizez about [--face FACE]");
    AddFaceOption(aboutCommand, &about.face, "drawn once on standard output");
  }

  DesignOptions design;
  CLI::App* designCommand = nullptr;
  if (reaches("design")) {
    designCommand =
        app.add_subcommand("design", "Edit a form in the design-time window (needs a display)");
    designCommand
        ->add_option("FORM", design.form,
                     "The form file to edit and save (a new form when it does not exist)")
        ->type_name("");
    AddFaceOption(designCommand, &design.face, "as none: design takes no answers");
    formatter->SetUsage(designCommand, "dizez design [--face FACE] [FORM]");
  }

  std::string source;
  std::string output;
  std::string table;
  CLI::App* compileCommand = nullptr;
  CLI::App* dumpCommand = nullptr;
  CLI::App* checkCommand = nullptr;
  if (reaches("table")) {
    CLI::App* tableCommand = app.add_subcommand("table", "Message table tools");
    tableCommand->require_subcommand(1);
    formatter->SetUsage(tableCommand, "dizez table compile|dump|check ...");
    compileCommand =
        tableCommand->add_subcommand("compile", "Compile a table source into a table file");
    compileCommand->add_option("SOURCE", source, "The table source")->required()->type_name("");
    compileCommand->add_option("-o,--output", output, "The table file to write")
        ->required()
        ->type_name("TABLE");
    formatter->SetUsage(compileCommand, "dizez table compile SOURCE -o TABLE");
    dumpCommand = tableCommand->add_subcommand("dump", "Print the source of a table file");
    dumpCommand->add_option("TABLE", table, "The table file")->required()->type_name("");
    formatter->SetUsage(dumpCommand, "dizez table dump TABLE");
    checkCommand =
        tableCommand->add_subcommand("check", "Check a table file for unreachable records");
    checkCommand->add_option("TABLE", table, "The table file")->required()->type_name("");
    formatter->SetUsage(checkCommand, "dizez table check TABLE");
  }

  std::optional<LogCommands> logCommands;
  if (reaches("log")) logCommands.emplace(app, *formatter);
  // Set last: a command made after it would take it as its own.
  app.footer(
      "Commands: run, properties, about, design, table compile, table dump,\n"
      "table check, log show, log follow, log report.\n"
      "'dizez COMMAND --help' describes a command; man dizez has the whole reference.\n");
  const std::vector<std::string> args(argv + 1, argv + argc);
  size_t separator = std::string::npos;
  const std::string problem = CheckCommandLine(app, args, &separator);
  if (!problem.empty()) return Usage(problem);
  // "dizez run [OPTION...] -- SCRIPT [ARG...]": the words after "--" are the
  // script and its arguments as they stand (a script may be named -x.lua);
  // the parser reads what comes before.
  const int parsed = separator == std::string::npos ? argc : static_cast<int>(separator) + 1;
  const std::vector<std::string> afterSeparator(argv + std::min(argc, parsed + 1), argv + argc);
  try {
    app.parse(parsed, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    // What the check above does not foresee, in the parser's words.
    CLI::App* command = &app;
    for (CLI::App* sub = command; sub != nullptr;) {
      command = sub;
      const auto parsed = sub->get_subcommands();
      sub = parsed.empty() ? nullptr : parsed.front();
    }
    return Usage(Plain(command, error.what()));
  }
  if (version) {
    std::printf("dizez %s\n", DIZEZ_VERSION);
    return kExitOk;
  }

  const auto chosen = [](const CLI::App* command) { return command != nullptr && *command; };
  if (chosen(runCommand)) {
    return Handled([&] {
      run.script = separator == std::string::npos ? runCommand->remaining() : afterSeparator;
      if (separator == std::string::npos && !run.script.empty() && run.script.front().size() > 1 &&
          run.script.front()[0] == '-') {
        throw UsageError("run: unknown option " + Shortened(run.script.front()));
      }
      return RunScript(run);
    });
  }
  if (chosen(propertiesCommand)) return Handled([&] { return ListProperties(properties); });
  if (chosen(aboutCommand)) return Handled([&] { return ShowAbout(about); });
  if (chosen(designCommand)) return Handled([&] { return DesignForm(design); });
  if (chosen(compileCommand)) return Handled([&] { return CompileTable(source, output); });
  if (chosen(dumpCommand)) return Handled([&] { return DumpTableFile(table); });
  if (chosen(checkCommand)) return Handled([&] { return CheckTableFile(table); });
  if (logCommands && logCommands->Chosen()) return Handled([&] { return logCommands->Run(); });
  return Usage("a command is required: run, properties, about, design, table or log");
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& error) {
    return Failed(error.what());
  }
}
