// Usage lines and the plain-words check of a command line.
#include "command_line.h"

#include <charconv>
#include <set>

#include "nearest.h"
#include "tool_command.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

// Walks the words of a command line before the parser sees them and returns the first problem
// found, or an empty string. The walk starts at the tool itself and steps down as subcommand names
// are met. Options and positionals are looked up in the command reached so far, so an option is
// judged against the command named before it. Required arguments are checked last, once the final
// command is known. The usage formatter stands apart: it swaps a stored line into a command's
// help.
bool IsHelp(const std::string& name) {
  return name == "-h" || name == "--help";
}

// A lone "-" is not an option word, so it counts as a positional argument.
bool IsOptionWord(const std::string& arg) {
  return arg.size() > 1 && arg[0] == '-';
}

// The option of command that name ("--form", "-o") is, or null.
const CLI::Option* FindOption(CLI::App& command, const std::string& name) {
  for (const CLI::Option* option : command.get_options()) {
    // A purely positional argument has no dashed name to match; one that also has a dashed name
    // stays in the search. Positionals() makes the opposite choice with the same test.
    if (option->get_positional() && !option->nonpositional()) continue;
    for (const std::string& lname : option->get_lnames()) {
      if (name == "--" + lname) return option;
    }
    for (const std::string& sname : option->get_snames()) {
      if (name == "-" + sname) return option;
    }
  }
  return nullptr;
}

std::vector<std::string> OptionNames(CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options()) {
    for (const std::string& lname : option->get_lnames()) names.push_back("--" + lname);
  }
  return names;
}

std::vector<std::string> CommandNames(CLI::App& command) {
  std::vector<std::string> names;
  // The filter accepts every subcommand. Without a filter the library lists only the subcommands
  // already parsed, and at this point none are.
  for (const CLI::App* sub : command.get_subcommands([](CLI::App*) { return true; })) {
    names.push_back(sub->get_name());
  }
  return names;
}

std::vector<const CLI::Option*> Positionals(CLI::App& command) {
  std::vector<const CLI::Option*> positionals;
  for (const CLI::Option* option : command.get_options()) {
    if (option->get_positional() && !option->nonpositional()) positionals.push_back(option);
  }
  return positionals;
}

// Three words give "a, b or c", two give "a or b", and one stands alone without a separator.
std::string Joined(const std::vector<std::string>& words, const char* last = " or ") {
  std::string out;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) out += i + 1 == words.size() ? last : ", ";
    out += words[i];
  }
  return out;
}

std::string Prefix(const CLI::App* command) {
  const std::string path = CommandPath(command);
  return path.empty() ? "" : path + ": ";
}

// The option needs at least one dashed name, since front() of an empty list is undefined. Callers
// pass only options found by such a name or tested with nonpositional().
std::string OptionName(const CLI::Option* option) {
  if (!option->get_lnames().empty()) return "--" + option->get_lnames().front();
  return "-" + option->get_snames().front();
}

std::string Metavariable(const CLI::Option* option) {
  const std::string type = option->get_type_name();
  return type.empty() ? "VALUE" : type;
}

// An option whose value is a file's name: "" names no file.
bool NamesAFile(const CLI::Option* option) {
  const std::string type = Metavariable(option);
  return type == "FILE" || type == "DB" || type == "TABLE" || type == "PAGE";
}

// A positional that names a file (not a control's name or a script's own
// argument).
bool NamesAFilePositional(const CLI::Option* option) {
  const std::string name = option->get_name();
  return name == "FILE" || name == "FORM" || name == "SOURCE" || name == "TABLE" ||
         name == "SCRIPT";
}

}  // namespace

std::string UsageFormatter::make_usage(const CLI::App* app, std::string name) const {
  // Usages are keyed by the command object's address, so a command without a stored line falls
  // back to the library's own usage text.
  const auto found = usages_.find(app);
  if (found == usages_.end()) return CLI::Formatter::make_usage(app, std::move(name));
  return "Usage: " + found->second + "\n";
}

bool Parsed(const CLI::App* command) {
  return command != nullptr && command->parsed();
}

std::string CommandPath(const CLI::App* command) {
  std::string path;
  // The climb stops at the command that has no parent, which leaves the tool's own name out. From
  // "compile" it puts "table" in front, giving "table compile".
  for (const CLI::App* at = command; at != nullptr && at->get_parent() != nullptr;
       at = at->get_parent()) {
    path = path.empty() ? at->get_name() : at->get_name() + " " + path;
  }
  return path;
}

// How many positional arguments command takes: one a positional, or any
// number for one that takes a list (FILE...).
size_t PositionalCapacity(CLI::App& command) {
  size_t capacity = 0;
  for (const CLI::Option* option : Positionals(command)) {
    const int most = option->get_items_expected_max();
    if (most < 0 || static_cast<size_t>(most) >= SIZE_MAX / 2) return SIZE_MAX;
    capacity += static_cast<size_t>(most);
  }
  return capacity;
}

bool ReadNumber(std::string_view text, int64_t low, int64_t high, int64_t* number) {
  std::string_view digits = text;
  if (!digits.empty() && digits.front() == '+') {
    digits.remove_prefix(1);
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
  }
  int64_t value = 0;
  const char* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, value);
  if (error != std::errc() || stop != end || value < low || value > high) return false;
  *number = value;
  return true;
}

CLI::Validator NumberFrom(int64_t low, int64_t high) {
  return CLI::Validator(
      [low, high](std::string& value) -> std::string {
        int64_t number = 0;
        if (ReadNumber(value, low, high, &number)) {
          value = std::to_string(number);
          return "";
        }
        return "takes a number from " + std::to_string(low) + " to " + std::to_string(high) +
               ", not " + Shortened(value);
      },
      "");
}

std::string CheckCommandLine(CLI::App& app, const std::vector<std::string>& args,
                             size_t* separator) {
  CLI::App* command = &app;
  size_t positionals = 0;
  bool onlyPositionals = false;  // after "--"
  std::set<const CLI::Option*> given;
  if (separator != nullptr) *separator = std::string::npos;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (command->get_prefix_command() && positionals > 0) break;
    if (arg == "--" && !onlyPositionals) {
      if (command->get_prefix_command() && separator != nullptr) *separator = i;
      onlyPositionals = true;
      continue;
    }
    if (IsOptionWord(arg) && !onlyPositionals) {
      const bool longForm = arg.compare(0, 2, "--") == 0;
      const size_t equals = arg.find('=');
      // -oFILE: a short option with its value attached.
      const std::string name = longForm ? arg.substr(0, equals) : arg.substr(0, 2);
      const bool attached = longForm ? equals != std::string::npos : arg.size() > 2;
      if (IsHelp(name)) return "";
      const CLI::Option* option = FindOption(*command, name);
      if (option == nullptr) {
        std::string message = Prefix(command) + "unknown option " + Shortened(name);
        const std::string meant = DidYouMean(name, OptionNames(*command));
        if (!meant.empty()) return message + meant;
        // An option of a command that was not given: say where it belongs.
        for (CLI::App* sub : command->get_subcommands([](CLI::App*) { return true; })) {
          if (FindOption(*sub, name) != nullptr) {
            return message + " (it is an option of " + CommandPath(sub) + ")";
          }
        }
        // A file named like an option ("-x.lua"): show how to give it.
        if (command->get_parent() != nullptr && arg.find_first_of("./") != std::string::npos) {
          return message + " (for a file named " + Shortened(arg) + ": " + CommandPath(command) +
                 " ... -- " + Shortened(arg) + ")";
        }
        return message;
      }
      const bool takesValue = option->get_items_expected_max() != 0;
      // A value that can be given once, given again.
      if (given.count(option) != 0 && takesValue && option->get_items_expected_max() == 1 &&
          option->get_multi_option_policy() == CLI::MultiOptionPolicy::Throw) {
        return Prefix(command) + OptionName(option) + " is given more than once; it takes one " +
               Metavariable(option);
      }
      given.insert(option);
      if (!takesValue && attached) {
        return Prefix(command) + Shortened(name) + " takes no value";
      }
      // "--form=" gives an empty value, which the parser would take from the
      // next word instead.
      if (takesValue && longForm && attached && equals + 1 == arg.size()) {
        if (NamesAFile(option)) {
          return Prefix(command) + Shortened(arg) + " gives no " + Metavariable(option);
        }
        return Prefix(command) + Shortened(arg) + " gives no " + Metavariable(option) + "; write " +
               Shortened(name) + " \"\" for an empty one";
      }
      if (takesValue && !attached) {
        if (i + 1 >= args.size()) {
          return Prefix(command) + name + " needs a " + Metavariable(option);
        }
        ++i;
      }
      // Else the command would go on as if no file had been named.
      if (takesValue && !attached && args[i].empty() && NamesAFile(option)) {
        return Prefix(command) + name + " \"\" names no " + Metavariable(option);
      }
      continue;
    }
    const std::vector<std::string> commands = CommandNames(*command);
    if (!commands.empty() && positionals == 0 && !onlyPositionals) {
      CLI::App* sub = nullptr;
      for (CLI::App* candidate : command->get_subcommands([](CLI::App*) { return true; })) {
        if (candidate->get_name() == arg) sub = candidate;
      }
      if (sub != nullptr) {
        command = sub;
        given.clear();
        continue;
      }
      if (Positionals(*command).empty()) {
        return Prefix(command) + "unknown command " + Shortened(arg) + DidYouMean(arg, commands) +
               "; the commands are " + Joined(commands, " and ");
      }
    }
    ++positionals;
    if (!command->get_prefix_command() && positionals > PositionalCapacity(*command)) {
      return Prefix(command) + "unexpected argument " + Shortened(arg);
    }
    // An empty word where a file is named would be opened as "".
    if (arg.empty()) {
      const std::vector<const CLI::Option*> wanted = Positionals(*command);
      const CLI::Option* at =
          wanted.empty() ? nullptr : wanted[std::min(positionals, wanted.size()) - 1];
      if (at != nullptr && NamesAFilePositional(at)) {
        return Prefix(command) + "\"\" names no " + at->get_name();
      }
    }
  }
  if (command->get_require_subcommand_min() > 0) {
    return Prefix(command) + "a command is required: " + Joined(CommandNames(*command));
  }
  const std::vector<const CLI::Option*> wanted = Positionals(*command);
  for (size_t k = positionals; k < wanted.size(); ++k) {
    if (wanted[k]->get_required()) {
      return Prefix(command) + "a " + wanted[k]->get_name() + " is required";
    }
  }
  for (const CLI::Option* option : command->get_options()) {
    if (option->nonpositional() && option->get_required() && given.count(option) == 0) {
      return Prefix(command) + OptionName(option) + " " + Metavariable(option) + " is required";
    }
  }
  return "";
}

}  // namespace dizez::tool
