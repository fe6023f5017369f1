// Running the face's windows modally, and the conversions from the
// desktop's texts and images to the toolkit's.
#include <algorithm>

#include "face_gtk3.h"

namespace face_gtk3 {
namespace {

constexpr const char* kFallbackCodePage = "WINDOWS-1252";

// One modal run, while its window is on the screen.
struct ModalRun {
  FaceState* state;
  const std::function<std::string()>* describe;
  const std::function<void(int)>* press;
  // A window can be mapped more than once; this keeps the hook to one call for each run.
  bool hooked = false;
  guint pending = 0;  // the hook's idle call, once the window is mapped
};

// Runs from the main loop iterations of RunModal. An answer of 0 leaves the window waiting for its
// user; another value goes to press.
gboolean CallHook(gpointer data) {
  auto* run = static_cast<ModalRun*>(data);
  // Cleared first, since returning G_SOURCE_REMOVE ends this source and RunModal must not remove
  // it a second time.
  run->pending = 0;
  const std::string description = (*run->describe)();
  const int answer = run->state->hook(run->state->hookContext, description.c_str());
  if (answer != 0) (*run->press)(answer);
  return G_SOURCE_REMOVE;
}

gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer data) {
  auto* run = static_cast<ModalRun*>(data);
  if (!run->hooked && run->state->hook != nullptr) {
    run->hooked = true;
    // Once the toolkit has finished mapping: the places are final then.
    run->pending = g_idle_add(CallHook, run);
  }
  return FALSE;
}

}  // namespace

GtkWindow* Innermost(const FaceState& state) {
  return state.windows.empty() ? nullptr : state.windows.back();
}

void RunModal(FaceState& state, GtkWidget* window, const std::function<bool()>& finished,
              const std::function<std::string()>& describe, const std::function<void(int)>& press) {
  ModalRun run{&state, &describe, &press};
  g_object_ref_sink(window);
  // Asked before the window is pushed, or it would be its own owner.
  if (GtkWindow* owner = Innermost(state)) gtk_window_set_transient_for(GTK_WINDOW(window), owner);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  const gulong mapped = g_signal_connect(window, "map-event", G_CALLBACK(OnMapped), &run);
  // Reset by the outermost run alone: a nested run that cleared it would hide it from the outer
  // loops, which wait on it too.
  if (state.windows.empty()) state.abandoned = false;
  state.windows.push_back(GTK_WINDOW(window));
  gtk_widget_show_all(window);
  // Raised and given the keyboard, as the desktop gives a new box; without
  // a window manager the toolkit sets the input focus itself.
  gtk_window_present(GTK_WINDOW(window));
  while (!finished() && !state.abandoned) gtk_main_iteration();
  // An idle call still queued would reach run after this stack frame is gone.
  if (run.pending != 0) g_source_remove(run.pending);
  g_signal_handler_disconnect(window, mapped);
  state.windows.erase(std::find(state.windows.begin(), state.windows.end(), GTK_WINDOW(window)));
  gtk_widget_destroy(window);
  g_object_unref(window);
  // The window leaves the screen before the call returns.
  while (gtk_events_pending()) gtk_main_iteration();
  gdk_display_flush(gdk_display_get_default());
}

// Line ends become single line feeds, "a\r\nb\rc" giving "a\nb\nc"; then the bytes are made valid
// UTF-8.
std::string DisplayText(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      lines.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      lines.push_back(text[i]);
    }
  }
  // Valid UTF-8, plain ASCII included, is kept; other bytes are read in the fallback code page, so
  // a lone 0xE9 becomes é.
  if (g_utf8_validate(lines.data(), static_cast<gssize>(lines.size()), nullptr)) return lines;
  gchar* converted =
      g_convert_with_fallback(lines.data(), static_cast<gssize>(lines.size()), "UTF-8",
                              kFallbackCodePage, "?", nullptr, nullptr, nullptr);
  if (converted == nullptr) return "";
  std::string result(converted);
  g_free(converted);
  return result;
}

// "&Save && a_b" becomes "_Save & a__b" and sets *mnemonic to 's'. Underscores are doubled because
// the toolkit reads a single one as its mnemonic mark.
std::string MnemonicLabel(const std::string& text, char* mnemonic) {
  *mnemonic = 0;
  std::string label;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '_') {
      label += "__";
    } else if (c == '&' && i + 1 < text.size() && text[i + 1] == '&') {
      label += '&';
      ++i;
    } else if (c == '&' && i + 1 < text.size() && *mnemonic == 0) {
      // A zero mnemonic means none found yet, so a later single & stays literal, as does one at
      // the end of the text.
      label += '_';
      *mnemonic = static_cast<char>(g_ascii_tolower(text[i + 1]));
    } else {
      label += c;
    }
  }
  return label;
}

// Returns a reference the caller must release, or null for empty or undecodable bytes.
GdkPixbuf* DecodeImage(const void* bytes, size_t size) {
  if (bytes == nullptr || size == 0) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* image = nullptr;
  if (gdk_pixbuf_loader_write(loader, static_cast<const guchar*>(bytes), size, nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    image = gdk_pixbuf_loader_get_pixbuf(loader);
    if (image != nullptr) g_object_ref(image);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
  return image;
}

// Gives "x y width height": a widget at 10,20 of size 80 by 24 in a window whose origin is 100,50
// gives "110 70 80 24".
std::string ScreenPlace(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  int x = 0, y = 0, originX = 0, originY = 0;
  gtk_widget_translate_coordinates(widget, top, 0, 0, &x, &y);
  if (GdkWindow* window = gtk_widget_get_window(top))
    gdk_window_get_origin(window, &originX, &originY);
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  return std::to_string(originX + x) + " " + std::to_string(originY + y) + " " +
         std::to_string(allocation.width) + " " + std::to_string(allocation.height);
}

// Keeps a text on one line; backslashes are doubled so that a written \n differs from a real line
// feed.
std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else {
      out += c;
    }
  }
  return out;
}

// The provider reaches this widget alone, not its children, so StyleAll calls this for each of
// them.
void ApplyStyle(GtkWidget* widget, const char* css) {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace face_gtk3
