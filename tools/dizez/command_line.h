// The tool's command line beyond what the option parser does: the usage
// line of each command in its help, and a check of the arguments before
// they are parsed that names what is wrong in plain words, with a "did you
// mean" for a misspelt command or option.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cli.h"

namespace dizez::tool {

// Help text whose usage part is the line given for each command.
class UsageFormatter : public CLI::Formatter {
 public:
  void SetUsage(const CLI::App* command, std::string usage) { usages_[command] = std::move(usage); }
  std::string make_usage(const CLI::App* app, std::string name) const override;

 private:
  std::map<const CLI::App*, std::string> usages_;
};

// "" when args (argv without the program) are well formed for app, else
// the one-line problem ("table compile: unknown option --ouput (did you mean
// --output?)"). Help options are left to the parser. A command that takes
// its arguments as they come (prefix_command) is checked up to its first
// positional argument. After "--" every word is a positional argument; for
// a command that takes its arguments as they come, the index of that "--" in
// args is stored in *separator (npos when there is none), as the parser
// would take it for its own.
std::string CheckCommandLine(CLI::App& app, const std::vector<std::string>& args,
                             size_t* separator = nullptr);

// The command path of a command ("table compile"), "" for the tool itself.
std::string CommandPath(const CLI::App* command);

}  // namespace dizez::tool
