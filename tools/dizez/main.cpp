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
#include "tool_command.h"
#include "tool_error.h"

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

// The commands' words, "run, properties, ... table or log" (last: the
// word before the last one).
std::string CommandWords(const char* between, const char* last) {
  std::string words;
  const size_t count = std::size(kToolCommands);
  for (size_t k = 0; k < count; ++k) {
    if (k > 0) words += k + 1 == count ? last : between;
    words += kToolCommands[k].word;
  }
  return words;
}

// "Commands: run, properties, ..." with every command and sub-command, in
// lines of at most kFooterWidth, each broken between two commands.
constexpr size_t kFooterWidth = 80;
std::string CommandsFooter() {
  std::vector<std::string> items;
  for (const CommandEntry& entry : kToolCommands) {
    std::istringstream words(entry.helpWords);
    for (std::string item; std::getline(words >> std::ws, item, ',');) items.push_back(item);
  }
  std::string footer = "Commands:";
  size_t lineLength = footer.size();
  for (size_t k = 0; k < items.size(); ++k) {
    const std::string piece = items[k] + (k + 1 == items.size() ? "." : ",");
    const bool breaks = lineLength + 1 + piece.size() > kFooterWidth;
    footer += breaks ? "\n" : " ";
    lineLength = breaks ? 0 : lineLength + 1;
    footer += piece;
    lineLength += piece.size();
  }
  return footer + "\n";
}

// Parses argv into app and its commands' options, and gives line what
// comes after a "--". The exit status when that is all the line asks for
// (help) or when it is wrong, else none.
std::optional<int> ParseLine(CLI::App& app, int argc, char** argv, ParsedLine* line) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  size_t separator = std::string::npos;
  const std::string problem = CheckCommandLine(app, args, &separator);
  if (!problem.empty()) return Usage(problem);
  // "dizez run [OPTION...] -- SCRIPT [ARG...]": the words after "--" are the
  // script and its arguments as they stand (a script may be named -x.lua);
  // the parser reads what comes before.
  const int parsed = separator == std::string::npos ? argc : static_cast<int>(separator) + 1;
  line->separated = separator != std::string::npos;
  line->afterSeparator.assign(argv + std::min(argc, parsed + 1), argv + argc);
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
  return std::nullopt;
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

  // "dizez --version" alone: the parser would build every command's parser
  // to find just this, which cost about what starting an empty script
  // costs (version_vs_empty_script).
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("dizez %s\n", DIZEZ_VERSION);
    return kExitOk;
  }

  const StandardStreams streams;
  CLI::App app(kDescription, "dizez");
  auto formatter = std::make_shared<UsageFormatter>();
  app.formatter(formatter);
  app.require_subcommand(0, 1);
  // Options begin with - everywhere: a word that begins with / is a path,
  // also where CLI11 would take it for an option (its Windows default).
  app.allow_windows_style_options(false);
  bool version = false;
  app.add_flag("--version", version, "Print the version and exit");
  formatter->SetUsage(&app, "dizez [--version] [--help] COMMAND [ARG...]");

  // Every command, for the one the line names and for the help, the
  // suggestions and the errors.
  std::vector<std::unique_ptr<ToolCommand>> commands;
  for (const CommandEntry& entry : kToolCommands) commands.push_back(entry.make(app, *formatter));
  // Set last: a command made after it would take it as its own.
  app.footer(CommandsFooter() +
             "'dizez COMMAND --help' describes a command; man dizez has the whole reference.\n");
  ParsedLine line;
  if (const std::optional<int> done = ParseLine(app, argc, argv, &line)) return *done;
  if (version) {
    std::printf("dizez %s\n", DIZEZ_VERSION);
    return kExitOk;
  }

  for (const std::unique_ptr<ToolCommand>& command : commands) {
    if (command->Chosen()) return Handled([&] { return command->Run(line); });
  }
  return Usage("a command is required: " + CommandWords(", ", " or "));
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& error) {
    return Failed(error.what());
  }
}
