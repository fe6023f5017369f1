// The window face's entry point: starts the toolkit on the display and
// hands the loader the face, which sends boxes, dialogs and the design
// window to their parts.
#include "face_gtk3.h"

namespace face_gtk3 {
namespace {

class Gtk3Face : public win::ui::WindowFace {
 public:
  int ShowMessageBox(const win::ui::MessageBoxRequest& request) override {
    return ShowBox(state_, request);
  }
  void Beep(win::UINT) override {
    GdkDisplay* display = gdk_display_get_default();
    gdk_display_beep(display);
    gdk_display_flush(display);
  }
  bool RunDialog(win::ui::DialogSession& session) override {
    return RunTemplateDialog(state_, session);
  }
  void RunDesign(win::ui::DesignSession& session) override { RunDesignWindow(state_, session); }
  void SetShownHook(win::ui::ShownHook hook, void* context) override {
    state_.hook = hook;
    state_.hookContext = context;
  }
  void AbandonAll() override {
    state_.abandoned = true;
    // Wakes the window's loop, which then sees the flag.
    g_idle_add([](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr);
  }
  int LiveWindows() const override {
    GList* windows = gtk_window_list_toplevels();
    const int count = static_cast<int>(g_list_length(windows));
    g_list_free(windows);
    return count;
  }

 private:
  FaceState state_;
};

}  // namespace
}  // namespace face_gtk3

extern "C" {

// Starts the face once the display opens; null, with the reason, when it
// does not.
__attribute__((visibility("default"))) win::ui::WindowFace* DizezStartWindowFace(
    std::string* error) {
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    if (error != nullptr) {
      *error = std::string("cannot open the display") + (display ? std::string(" ") + display : "");
    }
    return nullptr;
  }
  return new face_gtk3::Gtk3Face();
}

}  // extern "C"
