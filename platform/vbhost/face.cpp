// The application's choice of user-interface face for message boxes and
// dialogs: none, the terminal, or scripted answers (with the terminal, or
// none, when they run out). A trace, when asked for, records every box and
// dialog whatever the face.
#include <cstdio>

#include "vbhost/internal.h"
#include "win/ui.h"

namespace dizez {

void SetUserInterface(const FaceOptions& options) {
  const auto plain = [](bool terminal) {
    return terminal ? win::ui::MakeTerminalFace(stdin, stdout) : win::ui::MakeNoFace();
  };
  std::shared_ptr<win::ui::Face> face;
  if (options.kind == FaceKind::Scripted) {
    face = std::make_shared<win::ui::ScriptedFace>(
        options.answers, options.dialogActions, plain(options.fallBackToTerminal), options.trace);
  } else if (options.trace != nullptr) {
    // A script with nothing in it hands every box on, and traces it.
    face = std::make_shared<win::ui::ScriptedFace>(std::vector<int>{}, std::vector<std::string>{},
                                                   plain(options.kind == FaceKind::Terminal),
                                                   options.trace);
  } else {
    face = plain(options.kind == FaceKind::Terminal);
  }
  win::ui::SetFace(std::move(face));
}

std::string TakeUserInterfaceError() {
  auto scripted = std::dynamic_pointer_cast<win::ui::ScriptedFace>(win::ui::CurrentFace());
  return scripted ? scripted->TakeError() : std::string();
}

}  // namespace dizez
