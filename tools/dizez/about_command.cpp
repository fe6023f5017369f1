// `dizez about`: the About box of a new control at design time, opened
// through its About... property as the properties window does. On a
// terminal it waits for OK or close; otherwise it is drawn once and closed.
#include <unistd.h>

#include <cstdio>

#include "commands.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr char kAboutProperty[] = "About...";
constexpr char kCloseAction[] = "close";

}  // namespace

int ShowAbout() {
  const std::shared_ptr<Library> library = LoadControlLibrary();
  HostOptions hostOptions;
  hostOptions.mode = Mode::Design;
  Host host(hostOptions);
  FaceOptions face;
  if (::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1) {
    face.kind = FaceKind::Terminal;
  } else {
    face.kind = FaceKind::Scripted;
    face.dialogActions = {kCloseAction};
    face.trace = stdout;
  }
  bool shown = false;
  try {
    host.Use(library);
    Control& control = host.CreateForm(kFormName).AddControl(kControlClass);
    SetUserInterface(face);
    shown = control.OpenPropertyPopup(kAboutProperty);
  } catch (const Error& error) {
    throw Failure(error.what());
  }
  std::fflush(stdout);
  SetUserInterface(FaceOptions{});
  if (!shown) throw Failure("the About box could not be opened");
  return kExitOk;
}

}  // namespace dizez::tool
