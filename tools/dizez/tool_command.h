// How a command of the tool joins its command line: it adds its parser to
// the tool's, tells whether the line chose it, and runs. Every command is
// one file that defines its factory, and one row of DIZEZ_TOOL_COMMANDS.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace dizez::tool {

class UsageFormatter;

// What the whole line gave beyond each command's own options.
struct ParsedLine {
  // Whether the line had a "--" for a command that takes its arguments as
  // they come (run), and the words after it, as they stand.
  bool separated = false;
  std::vector<std::string> afterSeparator;
};

// One command with its options, as parsed into it.
class ToolCommand {
 public:
  virtual ~ToolCommand() = default;
  // Whether the line chose this command (or one of its own sub-commands).
  virtual bool Chosen() const = 0;
  // The exit status; or throws Failure (1), UsageError (2) or Interrupted.
  virtual int Run(const ParsedLine& line) = 0;
};

// Whether the line chose command (null: not built).
bool Parsed(const CLI::App* command);

// A command that fills its options and hands them to one function: its
// file builds command's options into options.
template <typename Options>
class OptionsCommand : public ToolCommand {
 public:
  using Body = int(const Options&);
  explicit OptionsCommand(Body* body) : body_(body) {}
  bool Chosen() const override { return Parsed(command); }
  int Run(const ParsedLine&) override { return body_(options); }

  CLI::App* command = nullptr;
  Options options;

 private:
  Body* body_;
};

// Adds the command (its usage lines given to usage) to app.
using CommandFactory = std::unique_ptr<ToolCommand>(CLI::App& app, UsageFormatter& usage);

// The tool's commands, in the order its help lists them. Each row:
// X(word, help words, factory): the word that names it on the command line,
// the words the tool's help lists for it (its own sub-commands spelt out),
// and the factory its file defines.
#define DIZEZ_TOOL_COMMANDS(X)                                       \
  X("run", "run", RunCommandLine)                                    \
  X("properties", "properties", PropertiesCommandLine)               \
  X("about", "about", AboutCommandLine)                              \
  X("design", "design", DesignCommandLine)                           \
  X("table", "table compile, table dump, table check", TableCommandLine) \
  X("log", "log show, log follow, log report, log collect", LogCommandLine)

#define DIZEZ_DECLARE_COMMAND(word, helpWords, factory) CommandFactory factory;
DIZEZ_TOOL_COMMANDS(DIZEZ_DECLARE_COMMAND)
#undef DIZEZ_DECLARE_COMMAND

struct CommandEntry {
  const char* word;
  const char* helpWords;
  CommandFactory* make;
};

#define DIZEZ_COMMAND_ENTRY(word, helpWords, factory) {word, helpWords, factory},
inline constexpr CommandEntry kToolCommands[] = {DIZEZ_TOOL_COMMANDS(DIZEZ_COMMAND_ENTRY)};
#undef DIZEZ_COMMAND_ENTRY

}  // namespace dizez::tool
