// Property pop-ups and host-run dialogs: the control hands the host a window
// for a property's pop-up; the host shows it and lets the desktop's messages
// do its work (a modal dialog, say), then destroys what is left of it.
#include <type_traits>

#include "vbhost/desktop.h"
#include "vbhost/internal.h"

namespace dizez::vbhost {
namespace {

// The window a control's answer names, or 0 when the answer cannot be one:
// on a desktop whose window handles are narrower than an answer, one that
// does not fit.
template <class Window = HWND>
Window WindowOfAnswer(LRESULT answer) {
  if constexpr (std::is_pointer_v<Window>) {
    return reinterpret_cast<Window>(answer);
  } else {
    const auto window = static_cast<Window>(answer);
    return static_cast<LRESULT>(window) == answer ? window : 0;
  }
}

}  // namespace

bool ControlImpl::OpenPropertyPopup(const std::string& name) {
  const PropertySlot& slot = SlotOf(name);
  return ApplicationCall(OwnerTask(), [&] {
    ContextScope scope(&OwnerTask(), this);
    const LRESULT answer = Send(VBM_INITPROPPOPUP, static_cast<USHORT>(slot.info.position), 0);
    if (answer == 0) return false;
    const auto popup = WindowOfAnswer(answer);
    if (popup == 0 || !IsWindow(popup)) {
      RecordFault("VBM_INITPROPPOPUP: " + Qualified(slot) + " answered " + std::to_string(answer) +
                  ", which is not a window");
      return false;
    }
    ShowWindow(popup, SW_SHOW);
    desktop::PumpMessages();
    if (IsWindow(popup)) DestroyWindow(popup);
    return true;
  });
}

}  // namespace dizez::vbhost

using namespace dizez::vbhost;

extern "C" {

// VBDialogBoxParam: runs the library's dialog modally, owned by the window of
// the form whose control is running.
int VBDialogBoxParam(HINSTANCE library, const char* templateName, DLGPROC proc, LPARAM param) {
  const ControlImpl* control = CurrentControl();
  const HWND owner = control != nullptr ? control->OwnerForm().Window() : 0;
  return desktop::RunDialog(library, templateName, owner, proc, param);
}

}  // extern "C"
