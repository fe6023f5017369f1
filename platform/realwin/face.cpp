// The user-interface faces on the real desktop's windows. Dialogs are the
// desktop's own windows, and so are message boxes when the face is the
// desktop's windows (boxes.cpp answers them otherwise, without a window).
// A hook on the host's thread sees each box and dialog once it is set up:
// a box's listed answers (--answers) come first, pressed on the real
// window; the rest are left to the person at the desktop (whose answer is
// traced as they give it). A dialog's listed actions are taken on it;
// then the terminal and window faces leave it to the person, and the none
// and scripted faces close it. What the window shows (caption, text, icon,
// buttons; a dialog's layout) is read back from the window itself and
// written to the trace in the words of the other desktops' faces.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "boxes.h"
#include "dizez/host.h"
#include "vbhost/desktop.h"
#include "win/ui.h"
#include "win/ui_parts.h"

namespace dizez::realwin {
namespace {

constexpr int kMessageTextId = 0xFFFF;  // the text of a box
constexpr int kFirstAnswer = IDOK;
constexpr int kLastAnswer = IDNO;
constexpr const char* kDialogClass = "#32770";
constexpr const char* kActionOk = "ok";
constexpr const char* kActionClose = "close";

// The desktop's icon of each box style; its word is the one every face
// shows (win::ui::IconName).
struct IconOfStyle {
  UINT style;
  LPCSTR icon;
};
const IconOfStyle kIconsOfStyles[] = {{MB_ICONSTOP, IDI_HAND},
                                      {MB_ICONQUESTION, IDI_QUESTION},
                                      {MB_ICONEXCLAMATION, IDI_EXCLAMATION},
                                      {MB_ICONINFORMATION, IDI_ASTERISK}};

// The face in use and what it has left to answer.
struct FaceState {
  FaceOptions options;
  size_t nextAnswer = 0;
  size_t nextAction = 0;
  std::string error;
  HHOOK setUpHook = nullptr;  // sees windows set up
  HHOOK loopHook = nullptr;   // sees their modal loops
  int dialogsStarting = 0;    // dialogs the host is running, not yet active
};

FaceState& State() {
  static FaceState state;
  return state;
}

std::string Lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string WindowText(HWND window) {
  const int length = GetWindowTextLengthA(window);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int got = GetWindowTextA(window, text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(got, 0)));
  return text;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

LONG StyleOf(HWND window) {
  return static_cast<LONG>(GetWindowLongPtrA(window, GWL_STYLE));
}

// A child's rectangle in its parent's client coordinates.
RECT ClientRectOf(HWND child, HWND parent) {
  RECT rect{};
  GetWindowRect(child, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// ---------------------------------------------------------------------------
// Message boxes as they are shown.
struct ShownBox {
  std::string caption;
  std::string text;
  std::string icon = "none";
  std::vector<int> buttons;  // left to right
  int defaultButton = 0;
};

ShownBox ReadBox(HWND box) {
  ShownBox shown;
  shown.caption = WindowText(box);
  shown.text = WindowText(GetDlgItem(box, kMessageTextId));
  std::vector<std::pair<LONG, int>> buttons;
  for (HWND child : Children(box)) {
    const int id = GetDlgCtrlID(child);
    const std::string cls = Lowered(ClassOf(child));
    if (cls == "button" && id >= kFirstAnswer && id <= kLastAnswer) {
      buttons.emplace_back(ClientRectOf(child, box).left, id);
      if ((StyleOf(child) & BS_TYPEMASK) == BS_DEFPUSHBUTTON) shown.defaultButton = id;
    } else if (cls == "static" && (StyleOf(child) & SS_TYPEMASK) == SS_ICON) {
      const auto icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
      for (const IconOfStyle& entry : kIconsOfStyles) {
        if (icon != nullptr && icon == LoadIconA(nullptr, entry.icon)) {
          shown.icon = win::ui::IconName(entry.style);
        }
      }
    }
  }
  std::sort(buttons.begin(), buttons.end());
  for (const auto& button : buttons) shown.buttons.push_back(button.second);
  if (shown.defaultButton == 0) {
    const LRESULT def = SendMessageA(box, DM_GETDEFID, 0, 0);
    if (HIWORD(def) == DC_HASDEFID) shown.defaultButton = LOWORD(def);
  }
  return shown;
}

std::string ButtonList(const std::vector<int>& buttons) {
  std::string list;
  for (int button : buttons) {
    if (!list.empty()) list += ", ";
    list += win::ui::ButtonName(button);
  }
  return list;
}

void TraceBox(const ShownBox& box, int answer, const char* source) {
  FILE* trace = State().options.trace;
  if (trace == nullptr) return;
  constexpr const char* kTextLabel = "  text: ";
  std::fprintf(
      trace, "message box \"%s\"\n  icon: %s\n%s%s\n  buttons: %s (default %s)\n",
      box.caption.c_str(), box.icon.c_str(), kTextLabel,
      win::ui::detail::Indented(box.text, std::char_traits<char>::length(kTextLabel)).c_str(),
      ButtonList(box.buttons).c_str(), win::ui::ButtonName(box.defaultButton));
  const char* name = win::ui::ButtonName(answer);
  std::fprintf(trace, "  answer: %s%s\n", *name ? name : "0 (none)", source);
  std::fflush(trace);
}

// Presses a button of the real window: its command, sent to the window as
// the button's click sends it.
void Press(HWND window, int id) {
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
}

// A box the person at the desktop answers: the button they press is the
// answer, traced as they press it (kept on the box until it is gone).
constexpr const char* kPersonProperty = "dizez.person";
struct PersonBox {
  ShownBox shown;
  const char* source;
  WNDPROC former;
};

LRESULT CALLBACK TracePersonsAnswer(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* person = static_cast<PersonBox*>(GetPropA(box, kPersonProperty));
  const WNDPROC former = person->former;
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    const int id = LOWORD(wParam);
    const std::vector<int>& buttons = person->shown.buttons;
    if (std::find(buttons.begin(), buttons.end(), id) != buttons.end()) {
      TraceBox(person->shown, id, person->source);
    }
  } else if (message == WM_NCDESTROY) {
    RemovePropA(box, kPersonProperty);
    SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(former));
    delete person;
  }
  return CallWindowProcA(former, box, message, wParam, lParam);
}

void LeaveToPerson(HWND box, const ShownBox& shown, const char* source) {
  auto* person = new PersonBox{shown, source, nullptr};
  SetPropA(box, kPersonProperty, person);
  person->former = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrA(box, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(TracePersonsAnswer)));
}

// The listed answers come first, whatever the face; then the face answers.
void AnswerBox(HWND box) {
  FaceState& state = State();
  const ShownBox shown = ReadBox(box);
  const bool scripted = state.options.kind == FaceKind::Scripted;
  if (state.nextAnswer < state.options.answers.size()) {
    const int answer = state.options.answers[state.nextAnswer++];
    if (std::find(shown.buttons.begin(), shown.buttons.end(), answer) != shown.buttons.end()) {
      TraceBox(shown, answer, "");
      Press(box, answer);
      return;
    }
    if (state.error.empty()) {
      const char* name = win::ui::ButtonName(answer);
      state.error = "scripted answer " +
                    (*name ? '"' + Lowered(name) + '"' : std::to_string(answer)) +
                    " is not offered by the box; its buttons are " + ButtonList(shown.buttons);
    }
    TraceBox(shown, 0, "");
    EndDialog(box, 0);
    return;
  }
  const bool person =
      state.options.kind == FaceKind::Terminal || (scripted && state.options.fallBackToTerminal);
  if (person) {
    // The answer is the person's: traced once they give it.
    LeaveToPerson(box, shown, scripted ? " (fallback)" : "");
    return;
  }
  TraceBox(shown, 0, scripted ? " (fallback)" : "");
  EndDialog(box, 0);
}

// ---------------------------------------------------------------------------
// Dialogs as they are shown, laid out back in dialog units.
struct DialogUnits {
  HWND dialog;
  int baseX, baseY;  // pixels of 4 horizontal and 8 vertical dialog units

  explicit DialogUnits(HWND window) : dialog(window) {
    RECT units{0, 0, 4, 8};
    MapDialogRect(window, &units);
    baseX = std::max(1L, units.right);
    baseY = std::max(1L, units.bottom);
  }
  // The dialog units that give these pixels.
  static short Back(LONG pixels, int base, int per) {
    return static_cast<short>((pixels * per + base / 2) / base);
  }
  short X(LONG pixels) const { return Back(pixels, baseX, 4); }
  short Y(LONG pixels) const { return Back(pixels, baseY, 8); }
};

struct ShownDialog {
  std::string caption;
  std::vector<std::string> texts;
  std::vector<win::DialogItem> items;
  win::DialogTemplate layout{};
};

void ReadDialog(HWND dialog, ShownDialog* shown) {
  const DialogUnits units(dialog);
  shown->caption = WindowText(dialog);
  const std::vector<HWND> children = Children(dialog);
  shown->texts.reserve(children.size());
  for (HWND child : children) {
    const LONG style = StyleOf(child);
    const std::string cls = Lowered(ClassOf(child));
    win::DialogItem item{};
    if (cls == "button") {
      item.kind = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? win::DialogItemKind::DefPushButton
                                                            : win::DialogItemKind::PushButton;
    } else if ((style & SS_TYPEMASK) == SS_ICON) {
      item.kind = win::DialogItemKind::Icon;
    } else if ((style & SS_TYPEMASK) == SS_BLACKFRAME) {
      item.kind = win::DialogItemKind::BlackFrame;
    } else if ((style & SS_TYPEMASK) == SS_CENTER) {
      item.kind = win::DialogItemKind::StaticCenter;
    } else {
      item.kind = win::DialogItemKind::StaticLeft;
    }
    const RECT rect = ClientRectOf(child, dialog);
    item.id = GetDlgCtrlID(child) == 0xFFFF ? -1 : GetDlgCtrlID(child);
    item.x = units.X(rect.left);
    item.y = units.Y(rect.top);
    item.cx = units.X(rect.right - rect.left);
    item.cy = units.Y(rect.bottom - rect.top);
    shown->texts.push_back(WindowText(child));
    const bool hasText =
        item.kind != win::DialogItemKind::Icon && item.kind != win::DialogItemKind::BlackFrame;
    item.text = hasText ? shown->texts.back().c_str() : nullptr;
    shown->items.push_back(item);
  }
  RECT client{};
  GetClientRect(dialog, &client);
  win::DialogTemplate& layout = shown->layout;
  layout.style =
      static_cast<DWORD>(StyleOf(dialog)) & (DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  layout.cx = units.X(client.right);
  layout.cy = units.Y(client.bottom);
  layout.caption = shown->caption.c_str();
  layout.items = shown->items.data();
  layout.itemCount = shown->items.size();
}

void RunDialogAction(HWND dialog) {
  FaceState& state = State();
  FILE* trace = state.options.trace;
  ShownDialog shown;
  ReadDialog(dialog, &shown);
  if (trace != nullptr) {
    std::fprintf(trace, "dialog \"%s\"\n%s", shown.caption.c_str(),
                 win::ui::RenderDialog(shown.layout).c_str());
  }
  const bool scripted = state.options.kind == FaceKind::Scripted || trace != nullptr;
  if (!scripted || state.nextAction >= state.options.dialogActions.size()) {
    if (state.options.kind == FaceKind::Terminal || state.options.fallBackToTerminal) {
      if (trace != nullptr && scripted) std::fputs("  action: (fallback)\n", trace);
    } else {
      if (trace != nullptr) std::fputs("  action: close (no action left)\n", trace);
      PostMessageA(dialog, WM_CLOSE, 0, 0);
    }
    if (trace != nullptr) std::fflush(trace);
    return;
  }
  const std::string action = Lowered(state.options.dialogActions[state.nextAction++]);
  const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
  const bool hasDefault = HIWORD(def) == DC_HASDEFID;
  if (action == kActionOk && hasDefault) {
    if (trace != nullptr) std::fprintf(trace, "  action: ok (command %d)\n", LOWORD(def));
    Press(dialog, LOWORD(def));
  } else if (action == kActionClose) {
    if (trace != nullptr) std::fputs("  action: close\n", trace);
    PostMessageA(dialog, WM_CLOSE, 0, 0);
  } else {
    if (state.error.empty()) {
      state.error = "scripted dialog action \"" + action + "\" is not known" +
                    (action == kActionOk ? " here: the dialog has no push button" : "") +
                    "; the actions are ok and close";
    }
    if (trace != nullptr) std::fprintf(trace, "  action: %s is not known; close\n", action.c_str());
    PostMessageA(dialog, WM_CLOSE, 0, 0);
  }
  if (trace != nullptr) std::fflush(trace);
}

// What a set-up window is to the face until it has been answered, kept on
// the window itself (a handle can be used again by a later window).
constexpr const char* kPendingProperty = "dizez.face";
enum class Pending : uintptr_t { Box = 1, Dialog = 2 };
// A timer that makes sure the window's modal loop has a message to take.
constexpr UINT_PTR kWakeTimer = 0x6A58;

// Each box or dialog of the host's thread, once it has taken in its
// WM_INITDIALOG (whether or not the window system ever makes it active): a
// dialog the host runs, or a box (it has the box's text). It is answered
// from inside its own modal loop (AnswerPending).
LRESULT CALLBACK WatchSetUp(int code, WPARAM wParam, LPARAM lParam) {
  FaceState& state = State();
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
  if (code == HC_ACTION && call != nullptr && call->message == WM_INITDIALOG &&
      ClassOf(call->hwnd) == kDialogClass) {
    Pending pending = Pending::Box;
    if (state.dialogsStarting > 0) {
      --state.dialogsStarting;
      pending = Pending::Dialog;
    }
    if (pending == Pending::Dialog || GetDlgItem(call->hwnd, kMessageTextId) != nullptr) {
      SetPropA(call->hwnd, kPendingProperty,
               reinterpret_cast<HANDLE>(static_cast<uintptr_t>(pending)));
      SetTimer(call->hwnd, kWakeTimer, 0, nullptr);
    }
  }
  return CallNextHookEx(state.setUpHook, code, wParam, lParam);
}

// Every message a dialog's modal loop takes: the first one of a pending
// window answers it, so that the loop sees the window end right after.
LRESULT CALLBACK AnswerPending(int code, WPARAM wParam, LPARAM lParam) {
  FaceState& state = State();
  const auto* message = reinterpret_cast<const MSG*>(lParam);
  if (code == MSGF_DIALOGBOX && message != nullptr && message->hwnd != nullptr) {
    HWND window = GetAncestor(message->hwnd, GA_ROOT);
    const auto pending =
        static_cast<Pending>(reinterpret_cast<uintptr_t>(RemovePropA(window, kPendingProperty)));
    if (pending == Pending::Box || pending == Pending::Dialog) {
      KillTimer(window, kWakeTimer);
      if (pending == Pending::Dialog) {
        RunDialogAction(window);
      } else {
        AnswerBox(window);
      }
      if (message->message == WM_TIMER && message->wParam == kWakeTimer) return TRUE;
    }
  }
  return CallNextHookEx(state.loopHook, code, wParam, lParam);
}

void Watch() {
  FaceState& state = State();
  if (state.setUpHook == nullptr) {
    state.setUpHook =
        SetWindowsHookExA(WH_CALLWNDPROCRET, WatchSetUp, nullptr, GetCurrentThreadId());
    state.loopHook = SetWindowsHookExA(WH_MSGFILTER, AnswerPending, nullptr, GetCurrentThreadId());
  }
}

}  // namespace
}  // namespace dizez::realwin

namespace dizez::vbhost::desktop {

using realwin::FaceState;
using realwin::State;
using realwin::Watch;

int RunDialog(HINSTANCE module, const char* templateName, HWND owner, DLGPROC proc, LPARAM param) {
  FaceState& state = State();
  const bool shown = state.options.kind != FaceKind::None || state.options.trace != nullptr;
  if (!shown) return -1;  // no dialog can be shown
  Watch();
  ++state.dialogsStarting;
  const INT_PTR result = DialogBoxParamA(module, templateName, owner, proc, param);
  if (state.dialogsStarting > 0) --state.dialogsStarting;  // it never became active
  return static_cast<int>(result);
}

}  // namespace dizez::vbhost::desktop

namespace dizez {

// The boxes go to the face ChooseBoxFace gives (boxes.cpp). With the
// desktop's windows, the listed answers are pressed on them and the rest
// left to the person at the desktop, as the terminal face does here;
// dialogs are the desktop's windows whatever the face.
FaceKind SetUserInterface(const FaceOptions& options) {
  const realwin::BoxFace chosen = realwin::ChooseBoxFace(options);
  realwin::FaceState& state = realwin::State();
  state.options = options;
  if (options.kind == FaceKind::Window || options.kind == FaceKind::Auto) {
    state.options.kind = FaceKind::Terminal;
  }
  state.nextAnswer = 0;
  state.nextAction = 0;
  state.error.clear();
  realwin::UseBoxFace(options, chosen.face);
  realwin::Watch();
  return chosen.kind;
}

void SetInputInterrupted(bool interrupted) {
  realwin::SetBoxInputInterrupted(interrupted);
}

bool UserInterfaceErrorWaiting() {
  const win::ui::ScriptedFace* script = realwin::BoxScript();
  return !realwin::State().error.empty() || (script != nullptr && script->HasError());
}

std::string TakeUserInterfaceError() {
  std::string error;
  error.swap(realwin::State().error);
  win::ui::ScriptedFace* script = realwin::BoxScript();
  if (script != nullptr) {
    std::string boxes = script->TakeError();
    if (error.empty()) error = std::move(boxes);
  }
  return error;
}

size_t UnusedAnswers() {
  if (const win::ui::ScriptedFace* script = realwin::BoxScript()) return script->UnusedAnswers();
  const realwin::FaceState& state = realwin::State();
  return state.nextAnswer < state.options.answers.size()
             ? state.options.answers.size() - state.nextAnswer
             : 0;
}

}  // namespace dizez
