// The application's choice of user-interface face for message boxes and
// dialogs: none, the terminal, or scripted answers (with the terminal, or
// none, when they run out).
#include <cstdio>

#include "vbhost/internal.h"

namespace dizez {

void SetUserInterface(const FaceOptions& options) {
  std::shared_ptr<win::ui::Face> face;
  switch (options.kind) {
    case FaceKind::None:
      face = win::ui::MakeNoFace();
      break;
    case FaceKind::Terminal:
      face = win::ui::MakeTerminalFace(stdin, stdout);
      break;
    case FaceKind::Scripted: {
      auto fallback = options.fallBackToTerminal ? win::ui::MakeTerminalFace(stdin, stdout)
                                                 : win::ui::MakeNoFace();
      face = std::make_shared<win::ui::ScriptedFace>(options.answers, options.dialogActions,
                                                     std::move(fallback), options.trace);
      break;
    }
  }
  win::ui::SetFace(std::move(face));
}

std::string TakeUserInterfaceError() {
  auto scripted = std::dynamic_pointer_cast<win::ui::ScriptedFace>(win::ui::CurrentFace());
  return scripted ? scripted->TakeError() : std::string();
}

}  // namespace dizez
