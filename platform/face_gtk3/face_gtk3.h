// The parts of the window face that its parts share: the face's state (its
// hook, its windows), running a window modally, and the conversions from the
// desktop's texts and images to the toolkit's.
#pragma once

// The desktop header first: the toolkit's headers define TRUE and FALSE as
// macros.
#include "win/ui_parts.h"
#include "win/window_face.h"
// clang-format off
#include <gtk/gtk.h>
// clang-format on

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace face_gtk3 {

// What every window of the face shares.
struct FaceState {
  win::ui::ShownHook hook = nullptr;
  void* hookContext = nullptr;
  std::vector<GtkWindow*> windows;     // the face's windows on the screen, innermost last
  std::atomic<bool> abandoned{false};  // every window ends unanswered
};

// Runs window modally until finished() answers true after one of its
// events: shows it, transient for the face's innermost window, calls the
// hook once it is on the screen (describe gives its description, press
// does what the hook's answer asks), then destroys it and lets the display
// catch up before returning.
void RunModal(FaceState& state, GtkWidget* window, const std::function<bool()>& finished,
              const std::function<std::string()>& describe, const std::function<void(int)>& press);

// The innermost window of the face, null when none is up.
GtkWindow* Innermost(const FaceState& state);

// The desktop's single-byte text as UTF-8 (taken as UTF-8 when it is
// valid, else as the Western code page), with CR LF and lone CR as line
// breaks.
std::string DisplayText(const std::string& text);
// A label's text with its "&" mnemonic mark as the toolkit's "_" ("&&" is
// a plain "&"); the mnemonic letter, lower case, in *mnemonic (0: none).
std::string MnemonicLabel(const std::string& text, char* mnemonic);

// The image of an .ico or .bmp file's bytes; null when they do not decode.
GdkPixbuf* DecodeImage(const void* bytes, size_t size);

// "x y width height" of widget on the screen, in pixels.
std::string ScreenPlace(GtkWidget* widget);
// A text for a description line: line breaks as "\n".
std::string Escaped(const std::string& text);

// Makes the widget follow a style sheet (its own, not its children's).
void ApplyStyle(GtkWidget* widget, const char* css);

// The parts of the face.
// A message box; the answer (0 when it was not answered).
int ShowBox(FaceState& state, const win::ui::MessageBoxRequest& request);

// A dialog template's base units in pixels: the average character width
// and the character height of its font on this display.
struct BaseUnits {
  int x, y;
};
BaseUnits BaseUnitsOf(GtkWidget* widget, const char* fontName, int pointSize);
// Runs the dialog until it has ended.
bool RunTemplateDialog(FaceState& state, win::ui::DialogSession& session);

// The design-time window, until it is closed.
void RunDesignWindow(FaceState& state, win::ui::DesignSession& session);

}  // namespace face_gtk3
