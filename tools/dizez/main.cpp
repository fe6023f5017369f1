// The dizez command line: run, properties, about and table (compile, dump,
// check). Exit status 0 when all went well, 1 when the command failed (with
// a one-line error naming the file and line), 2 for a usage error.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>

#include "commands.h"
#include "tool_error.h"

namespace {

using namespace dizez::tool;

constexpr char kDescription[] =
    "dizez: run applications that use the DIzez error-handling control, look at its\n"
    "design-time properties, and build its message tables.";

int Usage(const std::string& message) {
  std::fprintf(stderr, "dizez: %s\n", message.c_str());
  return kExitUsage;
}

int Failed(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return kExitFailure;
}

int Main(int argc, char** argv) {
  CLI::App app(kDescription, "dizez");
  app.require_subcommand(0, 1);

  RunOptions run;
  CLI::App* runCommand = app.add_subcommand("run", "Run a Lua script as the application");
  runCommand->add_option("--form", run.form, "Place the controls of this form file first");
  runCommand->add_option("--answers", run.answers,
                         "Answers of the message boxes, in order: ok, cancel, abort, retry, "
                         "ignore, yes, no or 1 to 7, comma separated");
  runCommand->add_flag("--design", run.design, "Run in design mode");
  runCommand->prefix_command();
  runCommand->footer(
      "Usage: dizez run [--form FILE] [--answers LIST] [--design] SCRIPT [ARG...]\n"
      "Everything after SCRIPT is the script's own (its arg table).");

  PropertiesOptions properties;
  CLI::App* propertiesCommand =
      app.add_subcommand("properties", "List a control's design-time properties");
  propertiesCommand->add_option("--form", properties.form, "Load the controls of this form file");
  propertiesCommand->add_option("CONTROL", properties.control,
                                "The control to list (the form's only one by default)");
  propertiesCommand
      ->add_option("--set", properties.sets, "Set a design-time property first (repeatable)")
      ->type_name("NAME=VALUE")
      ->allow_extra_args(false);
  propertiesCommand->add_option("--save", properties.save, "Save the form to this file");

  CLI::App* aboutCommand = app.add_subcommand("about", "Show the control's About box");

  CLI::App* tableCommand = app.add_subcommand("table", "Message table tools");
  tableCommand->require_subcommand(1);
  std::string source;
  std::string output;
  std::string table;
  CLI::App* compileCommand =
      tableCommand->add_subcommand("compile", "Compile a table source into a table file");
  compileCommand->add_option("SOURCE", source, "The table source")->required();
  compileCommand->add_option("-o,--output", output, "The table file to write")->required();
  CLI::App* dumpCommand = tableCommand->add_subcommand("dump", "Print the source of a table file");
  dumpCommand->add_option("TABLE", table, "The table file")->required();
  CLI::App* checkCommand =
      tableCommand->add_subcommand("check", "Check a table file for unreachable records");
  checkCommand->add_option("TABLE", table, "The table file")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return kExitOk;
  } catch (const CLI::CallForAllHelp&) {
    std::fputs(app.help("", CLI::AppFormatMode::All).c_str(), stdout);
    return kExitOk;
  } catch (const CLI::ParseError& error) {
    return Usage(error.what());
  }

  try {
    if (*runCommand) {
      run.script = runCommand->remaining();
      if (!run.script.empty() && run.script.front().size() > 1 && run.script.front()[0] == '-') {
        throw UsageError("run: unknown option " + run.script.front());
      }
      return RunScript(run);
    }
    if (*propertiesCommand) return ListProperties(properties);
    if (*aboutCommand) return ShowAbout();
    if (*compileCommand) return CompileTable(source, output);
    if (*dumpCommand) return DumpTableFile(table);
    if (*checkCommand) return CheckTableFile(table);
  } catch (const UsageError& error) {
    return Usage(error.what());
  } catch (const Failure& error) {
    return Failed(error.what());
  } catch (const std::exception& error) {
    return Failed(std::string("dizez: ") + error.what());
  }
  std::fputs(app.help().c_str(), stderr);
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::exception& error) {
    return Failed(std::string("dizez: ") + error.what());
  }
}
