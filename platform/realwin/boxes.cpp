// Message boxes on the real desktop as the host answers them. The control
// asks the host for its boxes (HostMessageBox, as for module names), and
// the host answers with the face it runs: the desktop's own box where the
// face is the desktop's windows, else the faces of our own desktop, the
// same code and so the same bytes: the listed answers, then the text face
// on the console (or on standard input and output) or none. Those need no
// window, and so no display.
#include "boxes.h"

#include <csignal>
#include <cstdlib>
#include <utility>

#include "win/ui_parts.h"

// The desktop's own box and beep, which the control's names stand for here.
#undef MessageBeep

namespace dizez::realwin {
namespace {

constexpr const char* kDefaultCaption = "Error";
constexpr const char* kFaceVariable = "DIZEZ_FACE";
constexpr const char* kConsoleInput = "CONIN$";
constexpr const char* kConsoleOutput = "CONOUT$";

volatile std::sig_atomic_t g_inputInterrupted = 0;

class NoFace : public win::ui::Face {
 public:
  int ShowMessageBox(const win::ui::MessageBoxRequest&) override { return 0; }
  bool RunDialog(win::ui::DialogSession&) override { return false; }
};

// The face that answers boxes without the desktop's windows, and the list
// of answers in front of it; both null while the desktop's boxes are used.
struct TextBoxes {
  std::shared_ptr<win::ui::Face> face;
  std::shared_ptr<win::ui::ScriptedFace> script;
};

TextBoxes& Boxes() {
  static auto* boxes = new TextBoxes();  // outlives static destructors
  return *boxes;
}

// Whether standard input is a console: a character device whose console
// mode can be read.
bool InputIsConsole() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  return input != nullptr && input != INVALID_HANDLE_VALUE &&
         GetFileType(input) == FILE_TYPE_CHAR && GetConsoleMode(input, &mode) != 0;
}

// The text face on the console itself when standard input is one (even
// with standard output redirected), opened once and kept; else null.
std::shared_ptr<win::ui::Face> ConsoleFace() {
  if (!InputIsConsole()) return nullptr;
  static FILE* const in = std::fopen(kConsoleInput, "rb");
  static FILE* const out = std::fopen(kConsoleOutput, "wb");
  if (in == nullptr || out == nullptr) return nullptr;
  return win::ui::MakeTerminalFace(in, out);
}

std::shared_ptr<win::ui::Face> TextFace() {
  if (auto face = ConsoleFace()) return face;
  return win::ui::MakeTerminalFace(stdin, stdout);
}

// Whether the desktop can show a window: one hidden window is made and
// gone again (under Wine without an X server none can be made).
bool DesktopShowsWindows() {
  HWND probe = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
  if (probe == nullptr) return false;
  DestroyWindow(probe);
  return true;
}

}  // namespace

BoxFace ChooseBoxFace(const FaceOptions& options) {
  switch (options.kind) {
    case FaceKind::Window:
      if (!DesktopShowsWindows()) {
        throw Error(ErrorKind::LoadFailed, "the window face cannot start: no display");
      }
      return {FaceKind::Window, nullptr};
    case FaceKind::Terminal:
      return {FaceKind::Terminal, TextFace()};
    case FaceKind::Scripted:
      if (options.fallBackToTerminal) return {FaceKind::Terminal, TextFace()};
      return {FaceKind::None, std::make_shared<NoFace>()};
    case FaceKind::Auto: {
      FaceKind named = FaceKind::Auto;
      const char* variable = std::getenv(kFaceVariable);
      if (variable != nullptr && ParseFaceKind(variable, &named) && named != FaceKind::Auto) {
        FaceOptions chosen = options;
        chosen.kind = named;
        return ChooseBoxFace(chosen);
      }
      if (auto face = ConsoleFace()) return {FaceKind::Terminal, face};
      if (DesktopShowsWindows()) return {FaceKind::Window, nullptr};
      return {FaceKind::None, std::make_shared<NoFace>()};
    }
    case FaceKind::None:
      break;
  }
  return {FaceKind::None, std::make_shared<NoFace>()};
}

void UseBoxFace(const FaceOptions& options, std::shared_ptr<win::ui::Face> face) {
  TextBoxes& boxes = Boxes();
  boxes.script.reset();
  if (face && (!options.answers.empty() || options.trace != nullptr ||
               options.kind == FaceKind::Scripted)) {
    // The dialogs' actions are the desktop's windows' (face.cpp).
    boxes.script = std::make_shared<win::ui::ScriptedFace>(
        options.answers, std::vector<std::string>(), std::move(face), options.trace);
    face = boxes.script;
  }
  boxes.face = std::move(face);
}

win::ui::ScriptedFace* BoxScript() {
  return Boxes().script.get();
}

void SetBoxInputInterrupted(bool interrupted) {
  g_inputInterrupted = interrupted ? 1 : 0;
}

}  // namespace dizez::realwin

namespace win::ui {

std::shared_ptr<Face> MakeNoFace() {
  return std::make_shared<dizez::realwin::NoFace>();
}

namespace detail {

bool ReadLine(FILE* in, std::string* line) {
  line->clear();
  if (in == nullptr || dizez::realwin::g_inputInterrupted) return false;
  int c = EOF;
  while ((c = std::fgetc(in)) != EOF && c != '\n') line->push_back(static_cast<char>(c));
  if (dizez::realwin::g_inputInterrupted) return false;
  if (c == EOF && std::ferror(in)) {
    std::clearerr(in);
    return false;
  }
  return c == '\n' || !line->empty();
}

}  // namespace detail
}  // namespace win::ui

// The host's answer for the control's boxes. With the desktop's windows,
// the desktop's own box (the face's hooks answer it there); else the
// face's answer, as our own desktop gives it: a null caption is "Error", a
// null text empty, and 0 for a style whose buttons the desktop does not
// define or for an answer that is none of the box's buttons.
extern "C" int HostMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
  const std::shared_ptr<win::ui::Face> face = dizez::realwin::Boxes().face;
  if (!face) return MessageBoxA(owner, text, caption, style);
  const win::ui::ButtonRow buttons = win::ui::ButtonRowOf(style);
  if (buttons.empty()) return 0;
  const win::ui::MessageBoxRequest request{owner, text ? text : "",
                                           caption ? caption : dizez::realwin::kDefaultCaption,
                                           style};
  const int answer = face->ShowMessageBox(request);
  return buttons.Has(answer) ? answer : 0;
}

extern "C" BOOL HostMessageBeep(UINT type) {
  const std::shared_ptr<win::ui::Face> face = dizez::realwin::Boxes().face;
  if (!face) return MessageBeep(type);
  face->Beep(type);
  return TRUE;
}
