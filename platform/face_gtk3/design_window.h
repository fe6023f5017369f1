// The parts of the design-time window share the window's state: the form
// with its controls and the toolbox (design_form.cpp), the property list
// (design_list.cpp), the window with saving and closing (design_window.cpp),
// and the question asked before changes are lost (design_question.cpp).
#pragma once

#include "face_gtk3.h"

namespace face_gtk3 {

struct ControlImage {
  std::string name;
  GtkWidget* box = nullptr;
  GtkWidget* image = nullptr;
  int left = 0, top = 0;  // where the form shows it, in pixels
  int shown = 0;          // the bitmap offset shown now
};

struct PropertyEditor {
  win::ui::DesignProperty property;
  GtkWidget* widget = nullptr;  // entry, combo box or "..." button
  GtkWidget* shown = nullptr;   // a pop-up property's value
};

// A control held by the mouse: where the press was, and where the control
// stood then.
struct Drag {
  bool held = false;
  bool moved = false;
  double pressX = 0, pressY = 0;  // on the screen
  int left = 0, top = 0;
  std::string name;
};

struct Designer {
  FaceState* state = nullptr;
  win::ui::DesignSession* session = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* form = nullptr;     // the controls, at their places
  GtkWidget* toolbox = nullptr;  // the button that places a control
  GtkWidget* chooser = nullptr;  // the control names
  GtkWidget* list = nullptr;     // the scrolled property list
  GtkWidget* grid = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* save = nullptr;
  std::vector<ControlImage> controls;
  std::vector<PropertyEditor> editors;
  std::string selected;
  Drag drag;
  bool updating = false;  // the editors are being filled, not edited
  bool closed = false;
  guint describeLater = 0;  // the hook's call after a change, pending
  int unsettledTries = 0;   // times the hook's call waited for the places

  // A line below the list: a confirmation, or an error in its own colour.
  void Status(const std::string& text, bool error);
};

// The form: the toolbox, and the controls at their places with the
// selected one marked; placing, dragging and removing.
GtkWidget* MakeFormArea(Designer& designer);
// The controls and the chooser as the session has them now.
void ShowControls(Designer& designer);
// Removes the selected control (Delete).
void RemoveSelected(Designer& designer);
// Chooses a control: the mark, the chooser and the property list follow.
void Select(Designer& designer, const std::string& name);
std::string DescribeForm(Designer& designer);

// The property list of the selected control, built afresh, and its values
// shown afresh in place.
void Fill(Designer& designer);
void Refresh(Designer& designer);
// After any change: controls, values, title; the hook hears of it.
void Changed(Designer& designer);

// Asks whether to save the changes before the window closes.
enum class CloseAnswer { Save, Discard, Cancel };
CloseAnswer AskBeforeClosing(FaceState& state, const std::string& formName);

}  // namespace face_gtk3
