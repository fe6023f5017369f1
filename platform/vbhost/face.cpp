// The application's choice of user-interface face for message boxes and
// dialogs: none, the terminal, scripted answers, the window face, or the
// one the environment and the desktop allow. Scripted answers, when given,
// answer first; a trace, when asked for, records every box and dialog
// whatever the face.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "vbhost/internal.h"
#include "win/ui.h"
#include "win/window_face.h"

namespace dizez {
namespace {

// The scripted face SetUserInterface made last. While it is the face in use,
// the error check that follows every property set reaches it without a
// cast.
std::shared_ptr<win::ui::ScriptedFace>& MadeScriptedFace() {
  static auto* face = new std::shared_ptr<win::ui::ScriptedFace>();  // outlives static destructors
  return *face;
}
// Its address, for the check after every set.
constinit const win::ui::ScriptedFace* g_madeScripted = nullptr;

constexpr const char* kFaceVariable = "DIZEZ_FACE";

// The terminal face: on the controlling terminal when standard input is a
// terminal, else on standard input and output.
std::shared_ptr<win::ui::Face> TerminalFace() {
  if (auto face = win::ui::MakeControllingTerminalFace()) return face;
  return win::ui::MakeTerminalFace(stdin, stdout);
}

// The face that answers after the scripted answers, and which one it is.
std::pair<std::shared_ptr<win::ui::Face>, FaceKind> Chosen(FaceKind kind,
                                                           bool terminalAfterScript) {
  switch (kind) {
    case FaceKind::Terminal:
      return {TerminalFace(), FaceKind::Terminal};
    case FaceKind::Scripted:
      if (terminalAfterScript) return {TerminalFace(), FaceKind::Terminal};
      return {win::ui::MakeNoFace(), FaceKind::None};
    case FaceKind::Window: {
      std::string error;
      std::shared_ptr<win::ui::WindowFace> face = win::ui::StartWindowFace(&error);
      if (!face) throw Error(ErrorKind::LoadFailed, "the window face cannot start: " + error);
      return {face, FaceKind::Window};
    }
    case FaceKind::Auto: {
      FaceKind named = FaceKind::Auto;
      const char* variable = std::getenv(kFaceVariable);
      if (variable != nullptr && ParseFaceKind(variable, &named) && named != FaceKind::Auto) {
        return Chosen(named, terminalAfterScript);
      }
      if (std::shared_ptr<win::ui::WindowFace> face = win::ui::StartWindowFace(nullptr)) {
        return {face, FaceKind::Window};
      }
      if (auto face = win::ui::MakeControllingTerminalFace()) return {face, FaceKind::Terminal};
      return {win::ui::MakeNoFace(), FaceKind::None};
    }
    case FaceKind::None:
      break;
  }
  return {win::ui::MakeNoFace(), FaceKind::None};
}

}  // namespace

FaceKind SetUserInterface(const FaceOptions& options) {
  auto [face, kind] = Chosen(options.kind, options.fallBackToTerminal);
  const bool scripted = options.kind == FaceKind::Scripted || !options.answers.empty() ||
                        !options.dialogActions.empty();
  std::shared_ptr<win::ui::ScriptedFace> script;
  if (scripted || options.trace != nullptr) {
    // A script with nothing in it hands every box on, and traces it.
    script = std::make_shared<win::ui::ScriptedFace>(options.answers, options.dialogActions,
                                                     std::move(face), options.trace);
    face = script;
  }
  MadeScriptedFace() = script;
  g_madeScripted = script.get();
  win::ui::SetFace(std::move(face));
  return kind;
}

void SetInputInterrupted(bool interrupted) {
  win::ui::SetInputInterrupted(interrupted);
}

bool UserInterfaceErrorWaiting() {
  if (win::ui::IsCurrentFace(g_madeScripted)) return g_madeScripted->HasError();
  const std::shared_ptr<win::ui::Face> current = win::ui::CurrentFace();
  const auto* scripted = dynamic_cast<const win::ui::ScriptedFace*>(current.get());
  return scripted != nullptr && scripted->HasError();
}

size_t UnusedAnswers() {
  const std::shared_ptr<win::ui::Face> current = win::ui::CurrentFace();
  const auto* scripted = dynamic_cast<const win::ui::ScriptedFace*>(current.get());
  return scripted != nullptr ? scripted->UnusedAnswers() : 0;
}

std::string TakeUserInterfaceError() {
  // Asked after every property set: the usual face is answered without
  // taking a share of it.
  const std::shared_ptr<win::ui::ScriptedFace>& made = MadeScriptedFace();
  if (made && win::ui::IsCurrentFace(made.get())) return made->TakeError();
  // A face set some other way.
  const std::shared_ptr<win::ui::Face> current = win::ui::CurrentFace();
  auto scripted = std::dynamic_pointer_cast<win::ui::ScriptedFace>(current);
  return scripted ? scripted->TakeError() : std::string();
}

}  // namespace dizez
