// Window classes, windows and the posted-message queue: the desktop's window
// manager as far as a control and its host use it, without any drawing.
#include <strings.h>

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fault_table.h"
#include "handle_space.h"
#include "window_table.h"

namespace win {
namespace {

constexpr ATOM kFirstAtom = 0xC000;  // where the desktop's class atoms begin
constexpr HWND kNoWindow = 0;
constexpr LRESULT kRefused = -1;  // a WM_CREATE answer that refuses the window

struct WindowClass {
  std::string name;
  HINSTANCE instance;
  WNDPROC proc;
  UINT style;
  ATOM atom;
};

struct Window {
  std::string className;  // empty for a dialog window
  HINSTANCE instance;
  WNDPROC proc;        // null for a dialog window
  DLGPROC dialogProc;  // null for any other window
  HWND parent;
  std::string title;
  DWORD style;
  bool visible = false;
  bool destroying = false;
};

struct WindowManager {
  std::vector<WindowClass> classes;
  ATOM nextAtom = kFirstAtom;
  std::map<HWND, Window> windows;
  std::set<std::pair<HWND, HWND>> children;  // (parent, child) of every child window
  HWND lastIssued = kNoWindow;
  std::deque<MSG> queue;
};

WindowManager& Manager() {
  static WindowManager manager;
  return manager;
}

bool SameName(const std::string& a, const char* b) {
  return ::strcasecmp(a.c_str(), b) == 0;
}

// The class a window of this name and instance is made of: the instance's
// own, else one of that name registered by any module.
const WindowClass* ClassFor(const char* name, HINSTANCE instance) {
  const WindowClass* any = nullptr;
  for (const WindowClass& c : Manager().classes) {
    if (!SameName(c.name, name)) continue;
    if (c.instance == instance) return &c;
    if (!any) any = &c;
  }
  return any;
}

// A window that exists and is not being destroyed; null otherwise. Looked
// up afresh after every call into a window procedure, which may destroy it.
Window* Live(HWND handle) {
  auto found = Manager().windows.find(handle);
  if (found == Manager().windows.end() || found->second.destroying) return nullptr;
  return &found->second;
}

// A free handle, taken round the handle space so that messages and handles
// kept for a destroyed window do not reach a new one at once.
HWND FreeHandle() {
  return NextFreeHandle(Manager().windows, &Manager().lastIssued);
}

HWND AddWindow(Window window) {
  const HWND handle = FreeHandle();
  if (handle == kNoWindow) return handle;
  if (window.parent != kNoWindow) Manager().children.emplace(window.parent, handle);
  Manager().windows.emplace(handle, std::move(window));
  return handle;
}

bool Matches(const MSG& message, HWND window, UINT filterMin, UINT filterMax) {
  if (window != kNoWindow && message.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return message.message >= filterMin && message.message <= filterMax;
}

}  // namespace

namespace detail {

HWND CreateDialogWindow(DLGPROC proc, HINSTANCE instance, HWND owner, const char* caption) {
  return AddWindow(Window{"", instance, nullptr, proc, owner, caption ? caption : "",
                          WS_POPUP | WS_CAPTION, false, false});
}

}  // namespace detail

// Registers a class under (name, instance); names compare without regard
// to case. Returns the class atom, or 0: no class, name or procedure, a
// name this instance has registered already, or an injected failure.
ATOM RegisterClass(const WNDCLASS* windowClass) {
  WindowManager& manager = Manager();
  if (detail::Fails(fault::Service::RegisterClass)) return 0;
  if (!windowClass || !windowClass->lpszClassName || !*windowClass->lpszClassName ||
      !windowClass->lpfnWndProc) {
    return 0;
  }
  for (const WindowClass& c : manager.classes) {
    if (c.instance == windowClass->hInstance && SameName(c.name, windowClass->lpszClassName)) {
      return 0;
    }
  }
  if (manager.nextAtom == 0) return 0;  // every atom used
  const ATOM atom = manager.nextAtom++;
  manager.classes.push_back(WindowClass{windowClass->lpszClassName, windowClass->hInstance,
                                        windowClass->lpfnWndProc, windowClass->style, atom});
  return atom;
}

// FALSE when the instance registered no such class, or windows of the
// class still exist.
BOOL UnregisterClass(const char* className, HINSTANCE instance) {
  WindowManager& manager = Manager();
  if (!className) return FALSE;
  auto found = std::find_if(
      manager.classes.begin(), manager.classes.end(),
      [&](const WindowClass& c) { return c.instance == instance && SameName(c.name, className); });
  if (found == manager.classes.end()) return FALSE;
  for (const auto& [handle, window] : manager.windows) {
    if (window.instance == instance && SameName(window.className, className)) return FALSE;
  }
  manager.classes.erase(found);
  return TRUE;
}

// Makes a hidden window and sends it WM_CREATE (wParam 0, lParam param).
// An answer of -1 refuses the window: it is destroyed again (WM_DESTROY is
// sent) and 0 returned. 0 also for an unknown class or parent, no free
// handle, or an injected failure (then nothing is sent).
HWND CreateWindow(const char* className, const char* title, DWORD style, int x, int y, int width,
                  int height, HWND parent, WORD menu, HINSTANCE instance, void* param) {
  (void)x, (void)y, (void)width, (void)height, (void)menu;
  if (detail::Fails(fault::Service::CreateWindow)) return kNoWindow;
  if (!className) return kNoWindow;
  const WindowClass* windowClass = ClassFor(className, instance);
  if (!windowClass || (parent != kNoWindow && !Live(parent))) return kNoWindow;
  const HWND handle = AddWindow(Window{windowClass->name, windowClass->instance, windowClass->proc,
                                       nullptr, parent, title ? title : "", style, false, false});
  if (handle == kNoWindow) return kNoWindow;
  const LRESULT answer = SendMessage(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(param));
  if (answer == kRefused) DestroyWindow(handle);
  return Live(handle) ? handle : kNoWindow;
}

// SW_HIDE hides, every other command shows. On a change WM_SHOWWINDOW is
// sent (wParam 1 shown, 0 hidden). Returns whether the window was visible
// before; FALSE for a handle that is no window.
BOOL ShowWindow(HWND window, int command) {
  Window* target = Live(window);
  if (!target) return FALSE;
  const bool before = target->visible;
  const bool after = command != SW_HIDE;
  if (before != after) {
    target->visible = after;
    SendMessage(window, WM_SHOWWINDOW, after ? 1 : 0, 0);
  }
  return before ? TRUE : FALSE;
}

// Sends WM_DESTROY, destroys the window's children, drops the messages
// still queued for it, and frees the handle. FALSE for a handle that is no
// window or one already being destroyed.
BOOL DestroyWindow(HWND window) {
  WindowManager& manager = Manager();
  Window* target = Live(window);
  if (!target) return FALSE;
  target->destroying = true;
  SendMessage(window, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  for (auto it = manager.children.lower_bound({window, kNoWindow});
       it != manager.children.end() && it->first == window; ++it) {
    if (!manager.windows.at(it->second).destroying) children.push_back(it->second);
  }
  for (HWND child : children) DestroyWindow(child);
  std::erase_if(manager.queue, [window](const MSG& m) { return m.hwnd == window; });
  const auto gone = manager.windows.find(window);
  manager.children.erase({gone->second.parent, window});
  manager.windows.erase(gone);
  return TRUE;
}

BOOL IsWindow(HWND window) {
  return Live(window) ? TRUE : FALSE;
}

// The default handling: WM_CLOSE destroys the window; everything else
// answers 0.
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)wParam, (void)lParam;
  if (message == WM_CLOSE) DestroyWindow(window);
  return 0;
}

// Calls the window's procedure (a dialog's: its dialog procedure) at once
// and returns its answer. A window being destroyed still gets its
// WM_DESTROY. 0 for a handle that is no window.
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto found = Manager().windows.find(window);
  if (found == Manager().windows.end()) return 0;
  const Window& target = found->second;
  if (target.destroying && message != WM_DESTROY) return 0;
  if (target.dialogProc) return target.dialogProc(window, message, wParam, lParam);
  if (target.proc) return target.proc(window, message, wParam, lParam);
  return DefWindowProc(window, message, wParam, lParam);
}

// Queues the message for a window. FALSE for a handle that is no window.
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!Live(window)) return FALSE;
  Manager().queue.push_back(MSG{window, message, wParam, lParam});
  return TRUE;
}

// The oldest queued message for window (0: any) within the filter range
// (0, 0: any message); removed with PM_REMOVE. FALSE when there is none.
BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove) {
  std::deque<MSG>& queue = Manager().queue;
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!Matches(*it, window, filterMin, filterMax)) continue;
    if (message) *message = *it;
    if (remove & PM_REMOVE) queue.erase(it);
    return TRUE;
  }
  return FALSE;
}

// Sends a message taken from the queue to its window; one for a window
// that no longer exists is dropped (0).
LRESULT DispatchMessage(const MSG* message) {
  if (!message || !Live(message->hwnd)) return 0;
  return SendMessage(message->hwnd, message->message, message->wParam, message->lParam);
}

int PumpMessages() {
  int dispatched = 0;
  MSG message{};
  while (PeekMessage(&message, kNoWindow, 0, 0, PM_REMOVE)) {
    if (!Live(message.hwnd)) continue;
    DispatchMessage(&message);
    ++dispatched;
  }
  return dispatched;
}

namespace diag {

size_t LiveWindows() {
  return Manager().windows.size();
}
size_t RegisteredClasses() {
  return Manager().classes.size();
}
size_t QueuedMessages() {
  return Manager().queue.size();
}

}  // namespace diag
}  // namespace win
