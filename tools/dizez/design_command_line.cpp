// `dizez design [FORM]`'s command line, apart from the command itself
// (design_command.cpp): the real desktop's build has the same line but
// another body (windows/design_command.cpp).
#include "command_line.h"
#include "commands.h"
#include "face_option.h"
#include "tool_command.h"

namespace dizez::tool {

std::unique_ptr<ToolCommand> DesignCommandLine(CLI::App& app, UsageFormatter& usage) {
  auto design = std::make_unique<OptionsCommand<DesignOptions>>(DesignForm);
  CLI::App* command =
      app.add_subcommand("design", "Edit a form in the design-time window (needs a display)");
  command
      ->add_option("FORM", design->options.form,
                   "The form file to edit and save (a new form when it does not exist)")
      ->type_name("");
  AddFaceOption(command, &design->options.face, "as none: design takes no answers");
  usage.SetUsage(command, "dizez design [--face FACE] [FORM]");
  design->command = command;
  return design;
}

}  // namespace dizez::tool
