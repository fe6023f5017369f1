// The tool's command line beyond what the option parser does: the usage
// line of each command in its help, and a check of the arguments before
// they are parsed that names what is wrong in plain words, with a "did you
// mean" for a misspelt command or option.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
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

// The one rule of every numeric option: a decimal whole number, with an
// optional sign, from low to high. *number is set when text is one.
bool ReadNumber(std::string_view text, int64_t low, int64_t high, int64_t* number);

// The check of a numeric option by that rule, given to the option as its
// transform. It gives the parser the
// number in plain decimal (so that the parser reads "010" as 10, as this
// rule does, and never as octal), and for any other value the words
// "takes a number from LOW to HIGH, not VALUE", which the tool shows as
// "log follow: --count takes a number from 1 to 2147483647, not 0".
CLI::Validator NumberFrom(int64_t low, int64_t high);

// The command path of a command ("table compile"), "" for the tool itself.
std::string CommandPath(const CLI::App* command);

}  // namespace dizez::tool
