// Modal dialogs: a module's dialog template run through the current face,
// with the dialog procedure told of every step, until EndDialog.
#include <map>

#include "fault_table.h"
#include "win/ui.h"
#include "window_table.h"

namespace win {
namespace {

constexpr int kDialogFailed = -1;

// One running dialog, as the face drives it. Every message posted while it
// runs is dispatched after each step, as a modal loop does.
class Session : public ui::DialogSession {
 public:
  Session(const DialogTemplate& dialog, HINSTANCE module, HWND window)
      : template_(dialog), module_(module), window_(window) {}

  const DialogTemplate& Template() const override { return template_; }
  HINSTANCE Module() const override { return module_; }
  void Command(int id) override { Send(WM_COMMAND, static_cast<WPARAM>(id)); }
  void Close() override { Send(WM_CLOSE, 0); }
  bool Ended() const override { return ended_ || !IsWindow(window_); }

  void End(int result) {
    ended_ = true;
    result_ = result;
  }
  int Result() const { return ended_ ? result_ : kDialogFailed; }

 private:
  void Send(UINT message, WPARAM wParam) {
    if (Ended()) return;
    SendMessage(window_, message, wParam, 0);
    PumpMessages();
  }

  const DialogTemplate& template_;
  HINSTANCE module_;
  HWND window_;
  bool ended_ = false;
  int result_ = kDialogFailed;
};

// The dialogs running now, innermost last, by their window.
std::map<HWND, Session*>& Running() {
  static std::map<HWND, Session*> running;
  return running;
}

}  // namespace

// Runs the module's dialog template modally: a dialog window is made,
// WM_INITDIALOG (lParam: param) is sent to proc, and the current face then
// shows the dialog and turns the user's actions into WM_COMMAND and
// WM_CLOSE until EndDialog. The window is destroyed before the call
// returns (WM_DESTROY is sent to proc). Returns the EndDialog result; -1
// for a missing template or procedure, an injected failure (nothing is
// sent then), a face that cannot show the dialog, or a dialog left without
// EndDialog.
int DialogBoxParam(HINSTANCE module, const char* templateName, HWND owner, DLGPROC proc,
                   LPARAM param) {
  if (detail::Fails(fault::Service::Dialog)) return kDialogFailed;
  const Resource* resource = FindResource(module, ResourceType::Dialog, templateName);
  if (!resource || !resource->data || !proc) return kDialogFailed;
  const auto& dialog = *static_cast<const DialogTemplate*>(resource->data);
  const HWND window = detail::CreateDialogWindow(proc, module, owner, dialog.caption);
  if (!window) return kDialogFailed;

  Session session(dialog, module, window);
  Running()[window] = &session;
  SendMessage(window, WM_INITDIALOG, 0, param);
  PumpMessages();
  if (!session.Ended()) {
    // The face may be replaced while the dialog runs; hold this one.
    const std::shared_ptr<ui::Face> face = ui::CurrentFace();
    if (!face->RunDialog(session) && !session.Ended()) session.End(kDialogFailed);
  }
  Running().erase(window);
  DestroyWindow(window);
  return session.Result();
}

// Ends a running dialog with result; the dialog returns once the message
// being handled has been. FALSE for a window that is no running dialog.
BOOL EndDialog(HWND dialog, int result) {
  auto found = Running().find(dialog);
  if (found == Running().end()) return FALSE;
  found->second->End(result);
  return TRUE;
}

}  // namespace win
