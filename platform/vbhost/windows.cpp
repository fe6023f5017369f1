// The host's own window classes: one for forms, one for control instances.
// A message that reaches a control's window goes to the model's control
// procedure, as the host routes every message of a control.
#include "vbhost/internal.h"

namespace dizez::vbhost {
namespace {

struct Classes {
  int users = 0;
  HINSTANCE instance = 0;
  bool form = false;     // the form class is registered
  bool control = false;  // the control class is registered
};

Classes& TheClasses() {
  static auto* classes = new Classes();
  return *classes;
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (ControlImpl* control = ControlOfWindow(window)) {
    return control->Send(static_cast<USHORT>(message), wParam, lParam);
  }
  return DefWindowProc(window, message, wParam, lParam);
}

WNDCLASS ClassOf(const char* name, HINSTANCE instance) {
  WNDCLASS windowClass{};
  windowClass.lpfnWndProc = HostWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = name;
  return windowClass;
}

}  // namespace

const char kFormWindowClass[] = "HostFormWindow";
const char kControlWindowClass[] = "HostControlWindow";

void AcquireWindowClasses(HINSTANCE instance) {
  Classes& classes = TheClasses();
  if (!classes.form && !classes.control) classes.instance = instance;
  if (!classes.form) {
    const WNDCLASS form = ClassOf(kFormWindowClass, classes.instance);
    if (RegisterClass(&form) == 0) {
      throw Error(ErrorKind::CreateFailed, "cannot register the window class of forms");
    }
    classes.form = true;
  }
  if (!classes.control) {
    const WNDCLASS control = ClassOf(kControlWindowClass, classes.instance);
    if (RegisterClass(&control) == 0) {
      throw Error(ErrorKind::CreateFailed, "cannot register the window class of controls");
    }
    classes.control = true;
  }
  ++classes.users;
}

HINSTANCE WindowClassInstance() {
  return TheClasses().instance;
}

// With the last form the classes go; a class whose windows still exist (a
// control removed while it ran) stays registered for the next form.
void ReleaseWindowClasses() {
  Classes& classes = TheClasses();
  if (--classes.users > 0) return;
  if (classes.control && UnregisterClass(kControlWindowClass, classes.instance)) {
    classes.control = false;
  }
  if (classes.form && UnregisterClass(kFormWindowClass, classes.instance)) {
    classes.form = false;
  }
}

}  // namespace dizez::vbhost
