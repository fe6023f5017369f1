// Property pop-ups and host-run dialogs: the control hands the host a window
// for a property's pop-up; the host shows it and lets the desktop's messages
// do its work (a modal dialog, say), then destroys what is left of it.
#include "vbhost/internal.h"

namespace dizez::vbhost {

bool ControlImpl::OpenPropertyPopup(const std::string& name) {
  const PropertySlot& slot = SlotOf(name);
  return ApplicationCall(OwnerTask(), [&] {
    ContextScope scope(&OwnerTask(), this);
    const LRESULT answer = Send(VBM_INITPROPPOPUP, static_cast<USHORT>(slot.info.position), 0);
    if (answer == 0) return false;
    const auto popup = static_cast<HWND>(answer);
    if (static_cast<LRESULT>(popup) != answer || !win::IsWindow(popup)) {
      RecordFault("VBM_INITPROPPOPUP: " + Qualified(slot) + " answered " + std::to_string(answer) +
                  ", which is not a window");
      return false;
    }
    win::ShowWindow(popup, win::SW_SHOW);
    win::PumpMessages();
    if (win::IsWindow(popup)) win::DestroyWindow(popup);
    return true;
  });
}

}  // namespace dizez::vbhost

using namespace dizez::vbhost;

extern "C" {

// VBDialogBoxParam: runs the library's dialog modally, owned by the window of
// the form whose control is running.
int VBDialogBoxParam(HINSTANCE library, const char* templateName, win::DLGPROC proc, LPARAM param) {
  const ControlImpl* control = CurrentControl();
  const HWND owner = control != nullptr ? control->OwnerForm().Window() : 0;
  return win::DialogBoxParam(library, templateName, owner, proc, param);
}

}  // extern "C"
