// The design-time window: the form (design_form.cpp) beside the scrolled
// property list of the chosen control (design_list.cpp). A refused value's
// reason is shown in the error colour; confirmations are not.
// The title is marked while changes are not saved. Save (Ctrl+S) writes
// the form; Ctrl+W, Ctrl+Q or closing ends, asking first whether to save
// changes.
#include "design_window.h"

namespace face_gtk3 {
namespace {

using win::ui::DesignProperty;

constexpr int kSpacing = 6;
constexpr int kBorder = 8;
constexpr int kStatusChars = 60;
constexpr int kListWidth = 400;   // the property list's least width, in pixels
constexpr int kListHeight = 200;  // and height: the rest scrolls
// Small enough for a 1024x600 screen with the desktop's frame and panels.
constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 520;
constexpr guint kDescribeDelay = 100;  // ms: the places settle first
constexpr const char* kStatusStyle =
    ".error { color: #b00000; } .done { color: #1a5e1a; }";

void OnControlChosen(GtkComboBox* combo, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  const gchar* id = gtk_combo_box_get_active_id(combo);
  // Three cases are passed over: a change made by Select itself, a list with no active row, and
  // the control already selected, whose rows need no rebuild.
  if (!designer.updating && id != nullptr && designer.selected != id) Select(designer, id);
}

// Saves to the form's file, asking for one first when it has none; whether
// it was saved.
bool Save(Designer& designer) {
  std::string name = designer.session->FileName();
  if (name.empty()) {
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        "Save the form", GTK_WINDOW(designer.window), GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
        GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "Form1.frm");
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
      gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
      if (chosen != nullptr) name = chosen;
      g_free(chosen);
    }
    gtk_widget_destroy(chooser);
    if (name.empty()) return false;
  }
  const std::string failed = designer.session->Save(name);
  designer.Status(failed.empty() ? "saved to " + name : failed, !failed.empty());
  Changed(designer);
  return failed.empty();
}

void OnSave(GtkButton*, gpointer data) {
  Save(*static_cast<Designer*>(data));
}

// Closes the window, once the user has said what becomes of changes not
// saved.
void AskToClose(Designer& designer) {
  if (!designer.session->Modified()) {
    designer.closed = true;
    return;
  }
  std::string name = "the new form";
  if (!designer.session->FileName().empty()) {
    gchar* base = g_path_get_basename(designer.session->FileName().c_str());
    name = base;
    g_free(base);
  }
  switch (AskBeforeClosing(*designer.state, name)) {
    case CloseAnswer::Save:
      designer.closed = Save(designer);
      break;
    case CloseAnswer::Discard:
      designer.closed = true;
      break;
    case CloseAnswer::Cancel:
      break;
  }
}

gboolean OnKey(GtkWidget* window, GdkEventKey* event, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  const guint state = event->state & gtk_accelerator_get_default_mod_mask();
  // Delete removes the selected control, unless a text is being edited.
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
  if (event->keyval == GDK_KEY_Delete && state == 0 && !(focus && GTK_IS_EDITABLE(focus))) {
    RemoveSelected(designer);
    return TRUE;
  }
  if (state != GDK_CONTROL_MASK) return FALSE;
  if (event->keyval == GDK_KEY_s) {
    Save(designer);
    return TRUE;
  }
  if (event->keyval == GDK_KEY_w || event->keyval == GDK_KEY_q) {
    AskToClose(designer);
    return TRUE;
  }
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  AskToClose(*static_cast<Designer*>(data));
  return TRUE;
}

const char* KindName(const DesignProperty& property) {
  if (property.popup) return "popup";
  return property.kind == DesignProperty::Kind::Choice ? "choice" : "text";
}

std::string Describe(Designer& designer) {
  std::string text = "kind: design\n";
  text += std::string("title: ") + gtk_window_get_title(GTK_WINDOW(designer.window)) + "\n";
  text += "window: " + ScreenPlace(designer.window) + "\n";
  text += DescribeForm(designer);
  for (const PropertyEditor& editor : designer.editors) {
    text += "property: " + editor.property.name + " " + KindName(editor.property) + " " +
            ScreenPlace(editor.widget) + " " + Escaped(editor.property.value) + "\n";
  }
  text += "list: " + ScreenPlace(designer.list) + "\n";
  text += "save: " + ScreenPlace(designer.save) + "\n";
  GdkRGBA colour;
  gtk_style_context_get_color(gtk_widget_get_style_context(designer.status),
                              GTK_STATE_FLAG_NORMAL, &colour);
  char rgb[8];
  g_snprintf(rgb, sizeof rgb, "#%02x%02x%02x", static_cast<int>(colour.red * 255 + 0.5),
             static_cast<int>(colour.green * 255 + 0.5), static_cast<int>(colour.blue * 255 + 0.5));
  text += std::string("status: ") + rgb + " " + gtk_label_get_text(GTK_LABEL(designer.status)) +
          "\n";
  return text;
}

// Whether every row of the list has its place: a list rebuilt after a
// change is laid out only when the toolkit comes to it, later on a busy
// machine.
bool Settled(const Designer& designer) {
  for (const PropertyEditor& editor : designer.editors) {
    if (gtk_widget_get_allocated_width(editor.widget) <= 1) return false;
  }
  return true;
}

// The hook hears of the window again once a change has settled.
gboolean DescribeAgain(gpointer data) {
  constexpr int kSettleTries = 50;
  auto& designer = *static_cast<Designer*>(data);
  if (!Settled(designer) && ++designer.unsettledTries < kSettleTries) return G_SOURCE_CONTINUE;
  designer.unsettledTries = 0;
  designer.describeLater = 0;
  if (designer.state->hook != nullptr && !designer.closed) {
    designer.state->hook(designer.state->hookContext, Describe(designer).c_str());
  }
  return G_SOURCE_REMOVE;
}

void Redescribe(Designer& designer) {
  if (designer.describeLater == 0 && designer.state->hook != nullptr) {
    designer.describeLater = g_timeout_add(kDescribeDelay, DescribeAgain, &designer);
  }
}

// A scrolled list shows other rows at other places.
void OnScrolled(GtkAdjustment*, gpointer data) {
  Redescribe(*static_cast<Designer*>(data));
}

}  // namespace

void Designer::Status(const std::string& text, bool error) {
  gtk_label_set_text(GTK_LABEL(status), DisplayText(text).c_str());
  GtkStyleContext* style = gtk_widget_get_style_context(status);
  gtk_style_context_remove_class(style, error ? "done" : "error");
  gtk_style_context_add_class(style, error ? "error" : "done");
}

void Select(Designer& designer, const std::string& name) {
  designer.selected = name;
  designer.updating = true;
  gtk_combo_box_set_active_id(GTK_COMBO_BOX(designer.chooser), name.c_str());
  designer.updating = false;
  gtk_widget_queue_draw(designer.form);
  Fill(designer);
  Redescribe(designer);
}

void Changed(Designer& designer) {
  if (designer.closed) return;
  ShowControls(designer);
  Refresh(designer);
  gtk_window_set_title(GTK_WINDOW(designer.window),
                       DisplayText(designer.session->Title()).c_str());
  Redescribe(designer);
}

void RunDesignWindow(FaceState& state, win::ui::DesignSession& session) {
  Designer designer;
  designer.state = &state;
  designer.session = &session;
  designer.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* window = designer.window;
  gtk_window_set_title(GTK_WINDOW(window), DisplayText(session.Title()).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), kWindowWidth, kWindowHeight);
  gtk_container_set_border_width(GTK_CONTAINER(window), kBorder);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
  gtk_box_pack_start(GTK_BOX(row), MakeFormArea(designer), TRUE, TRUE, 0);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSpacing);
  designer.chooser = gtk_combo_box_text_new();
  gtk_box_pack_start(GTK_BOX(column), designer.chooser, FALSE, FALSE, 0);
  designer.grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(designer.grid), 2);
  gtk_grid_set_column_spacing(GTK_GRID(designer.grid), kSpacing);
  designer.list = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(designer.list), GTK_POLICY_NEVER,
                                 GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_min_content_width(GTK_SCROLLED_WINDOW(designer.list), kListWidth);
  gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(designer.list), kListHeight);
  gtk_container_add(GTK_CONTAINER(designer.list), designer.grid);
  // The list follows the keyboard: a field reached by Tab is scrolled into view.
  gtk_container_set_focus_vadjustment(
      GTK_CONTAINER(designer.grid),
      gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(designer.list)));
  g_signal_connect(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(designer.list)),
                   "value-changed", G_CALLBACK(OnScrolled), &designer);
  gtk_box_pack_start(GTK_BOX(column), designer.list, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(row), column, FALSE, FALSE, 0);

  GtkWidget* bottom = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
  designer.save = gtk_button_new_with_mnemonic("_Save");
  g_signal_connect(designer.save, "clicked", G_CALLBACK(OnSave), &designer);
  gtk_box_pack_start(GTK_BOX(bottom), designer.save, FALSE, FALSE, 0);
  designer.status = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(designer.status), 0);
  gtk_label_set_line_wrap(GTK_LABEL(designer.status), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(designer.status), kStatusChars);
  ApplyStyle(designer.status, kStatusStyle);
  gtk_box_pack_start(GTK_BOX(bottom), designer.status, TRUE, TRUE, 0);

  GtkWidget* all = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSpacing);
  gtk_box_pack_start(GTK_BOX(all), row, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(all), bottom, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), all);

  g_signal_connect(designer.chooser, "changed", G_CALLBACK(OnControlChosen), &designer);
  ShowControls(designer);
  Fill(designer);

  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), &designer);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), &designer);
  RunModal(
      state, window, [&] { return designer.closed; }, [&] { return Describe(designer); },
      [&](int code) {
        if (code < 0) AskToClose(designer);
      });
  if (designer.describeLater != 0) g_source_remove(designer.describeLater);
}

}  // namespace face_gtk3
