// The application's choice of user-interface face for message boxes and
// dialogs: none, the terminal, or scripted answers (with the terminal, or
// none, when they run out). A trace, when asked for, records every box and
// dialog whatever the face.
#include <cstdio>

#include "vbhost/internal.h"
#include "win/ui.h"

namespace dizez {
namespace {

// The scripted face SetUserInterface made last. While it is the face in use,
// the error check that follows every property set reaches it without a
// cast.
std::shared_ptr<win::ui::ScriptedFace>& MadeScriptedFace() {
  static auto* face = new std::shared_ptr<win::ui::ScriptedFace>();  // outlives static destructors
  return *face;
}

}  // namespace

void SetUserInterface(const FaceOptions& options) {
  const auto plain = [](bool terminal) {
    return terminal ? win::ui::MakeTerminalFace(stdin, stdout) : win::ui::MakeNoFace();
  };
  std::shared_ptr<win::ui::ScriptedFace> scripted;
  if (options.kind == FaceKind::Scripted) {
    scripted = std::make_shared<win::ui::ScriptedFace>(
        options.answers, options.dialogActions, plain(options.fallBackToTerminal), options.trace);
  } else if (options.trace != nullptr) {
    // A script with nothing in it hands every box on, and traces it.
    scripted = std::make_shared<win::ui::ScriptedFace>(
        std::vector<int>{}, std::vector<std::string>{}, plain(options.kind == FaceKind::Terminal),
        options.trace);
  }
  MadeScriptedFace() = scripted;
  win::ui::SetFace(scripted ? scripted : plain(options.kind == FaceKind::Terminal));
}

std::string TakeUserInterfaceError() {
  const std::shared_ptr<win::ui::Face> current = win::ui::CurrentFace();
  const std::shared_ptr<win::ui::ScriptedFace>& made = MadeScriptedFace();
  if (made && current == made) return made->TakeError();
  // A face set some other way.
  auto scripted = std::dynamic_pointer_cast<win::ui::ScriptedFace>(current);
  return scripted ? scripted->TakeError() : std::string();
}

}  // namespace dizez
