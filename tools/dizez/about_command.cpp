// `dizez about`: the About box of a new control at design time, opened
// through its About... property as the properties window does. As a window
// or on a terminal it waits for OK or close; where nobody can answer it
// (no display or terminal, or --face scripted) it is drawn once and closed.
#include <cstdio>

#include "command_line.h"
#include "commands.h"
#include "face_option.h"
#include "tool_command.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr char kAboutProperty[] = "About...";
constexpr char kCloseAction[] = "close";

}  // namespace

int ShowAbout(const AboutOptions& options) {
  const std::shared_ptr<Library> library = LoadControlLibrary();
  HostOptions hostOptions;
  hostOptions.mode = Mode::Design;
  Host host(hostOptions);
  FaceOptions face;
  face.kind = ChosenFace(options.face);
  const FaceKind shownBy = face.kind == FaceKind::None ? FaceKind::None : UseFace(face);
  if (face.kind == FaceKind::Scripted ||
      (face.kind == FaceKind::Auto && shownBy == FaceKind::None)) {
    face.kind = FaceKind::Scripted;
    face.dialogActions = {kCloseAction};
    face.trace = stdout;
  }
  bool shown = false;
  try {
    host.Use(library);
    Control& control = host.CreateForm(kFormName).AddControl(kControlClass);
    UseFace(face);
    shown = control.OpenPropertyPopup(kAboutProperty);
  } catch (const Error& error) {
    throw Failure(error.what());
  }
  std::fflush(stdout);
  SetUserInterface(FaceOptions{});
  if (!shown) throw Failure("the About box could not be opened");
  return kExitOk;
}

std::unique_ptr<ToolCommand> AboutCommandLine(CLI::App& app, UsageFormatter& usage) {
  auto about = std::make_unique<OptionsCommand<AboutOptions>>(ShowAbout);
  about->command = app.add_subcommand("about", "Show the control's About box");
  usage.SetUsage(about->command, "dizez about [--face FACE]");
  AddFaceOption(about->command, &about->options.face, "drawn once on standard output");
  return about;
}

}  // namespace dizez::tool
