// The design-time window: the form with its controls drawn from their
// toolbox images (pressed while the mouse holds them), and the property
// list of the chosen control: texts edited as text, choices from their list
// texts, pop-ups behind a "..." button. A refused value is put back and the
// reason shown. Save (Ctrl+S) writes the form; Ctrl+W or closing ends.
#include "face_gtk3.h"

namespace face_gtk3 {
namespace {

using win::ui::DesignProperty;

// Shows a DesignSession in a window and carries the user's edits back to it; the session holds the
// real values and the widgets are a view of them. RunDesignWindow builds the widgets around one
// Designer, which the signal handlers receive as their data. Choosing a control, by its image or
// by name, goes through Select to Fill, which rebuilds the property rows. An edit goes through
// Commit to the session and comes back through Refresh, which updates the rows in place. The
// updating flag keeps the program's own widget changes from being taken for edits, and closed ends
// the modal run.
constexpr int kFormWidth = 320;
constexpr int kFormHeight = 240;
constexpr int kSpacing = 6;
constexpr int kBorder = 8;
constexpr int kEntryChars = 24;
constexpr const char* kFormStyle = "* { background-color: #ffffff; }";
constexpr const char* kErrorStyle = "* { color: #b00000; }";

// One row of the property list. property is a copy of what the session last reported, and Commit
// compares new input with it to tell a real edit from an unchanged value.
struct Editor {
  DesignProperty property;
  GtkWidget* widget = nullptr;  // entry, combo box or "..." button
  GtkWidget* shown = nullptr;   // a pop-up property's value
};

// One control on the form. The box takes the mouse events and identifies the control in ImageOf;
// the name is the key for session calls, so Commit keeps it in step after a rename.
struct ControlImage {
  std::string name;
  GtkWidget* box = nullptr;
  GtkWidget* image = nullptr;
  int shown = 0;  // the bitmap offset shown now
};

// Lives on the stack of RunDesignWindow and is shared by the handlers through a raw pointer. The
// order of controls follows the session's Controls(), and that of editors its Properties(),
// because Commit and Refresh pair them by index.
struct Designer {
  FaceState* state = nullptr;
  win::ui::DesignSession* session = nullptr;
  GtkWidget* window = nullptr;
  GtkWidget* chooser = nullptr;  // the control names
  GtkWidget* grid = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* save = nullptr;
  std::vector<ControlImage> controls;
  std::vector<Editor> editors;
  std::string selected;
  bool updating = false;  // the editors are being filled, not edited
  bool closed = false;

  void Status(const std::string& text) { gtk_label_set_text(GTK_LABEL(status), text.c_str()); }
};

void Fill(Designer& designer);
void Refresh(Designer& designer);

// Picks the bitmap by the display's colour depth, the monitor's height and the pressed state. The
// offset is recorded even when the placeholder icon is shown, so Describe reports the variant that
// was asked for.
void ShowImage(Designer& designer, ControlImage& control, bool pressed) {
  GdkScreen* screen = gtk_widget_get_screen(designer.window);
  GdkMonitor* monitor = gdk_display_get_monitor(gdk_screen_get_display(screen), 0);
  // Stands in when the display reports no monitor; the height handed to ToolboxVariant is then 240
  // * 4 = 960.
  GdkRectangle area{0, 0, kFormWidth, kFormHeight * 4};
  if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &area);
  const int depth = gdk_visual_get_depth(gdk_screen_get_system_visual(screen));
  const int offset = win::ui::ToolboxVariant(depth, area.height, pressed);
  const win::Resource* bitmap = designer.session->ToolboxBitmap(control.name, offset);
  GdkPixbuf* image = bitmap ? DecodeImage(bitmap->data, bitmap->size) : nullptr;
  if (image != nullptr) {
    gtk_image_set_from_pixbuf(GTK_IMAGE(control.image), image);
    // The image widget holds its own reference, so the one from DecodeImage is dropped here.
    g_object_unref(image);
  } else {
    gtk_image_set_from_icon_name(GTK_IMAGE(control.image), "image-missing", GTK_ICON_SIZE_DND);
  }
  control.shown = offset;
}

// The pointer leads into designer.controls, which stops growing once the window is built.
ControlImage* ImageOf(Designer& designer, GtkWidget* box) {
  for (ControlImage& control : designer.controls) {
    if (control.box == box) return &control;
  }
  return nullptr;
}

void Select(Designer& designer, const std::string& name) {
  designer.selected = name;
  // Setting the active id emits "changed", which would bring OnControlChosen back into Select; the
  // flag makes that handler return at once.
  designer.updating = true;
  gtk_combo_box_set_active_id(GTK_COMBO_BOX(designer.chooser), name.c_str());
  designer.updating = false;
  Fill(designer);
}

// Serves both press and release: the event type decides which image is drawn. The control is
// selected on the press already, and the release then finds it selected and leaves the rows alone.
gboolean OnImagePressed(GtkWidget* box, GdkEventButton* event, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  if (ControlImage* control = ImageOf(designer, box)) {
    ShowImage(designer, *control, event->type == GDK_BUTTON_PRESS);
    if (control->name != designer.selected) Select(designer, control->name);
  }
  return TRUE;
}

// Sends one edited value to the session, which answers with an empty text or the reason for
// refusing. Leaving an entry just after Enter does nothing more, as Refresh has by then stored the
// new value in editor.property.
void Commit(Designer& designer, Editor& editor, const std::string& value) {
  if (designer.updating || value == editor.property.value) return;
  const std::string refused =
      designer.session->SetProperty(designer.selected, editor.property.name, value);
  designer.Status(refused.empty() ? editor.property.name + " = " + value : refused);
  ApplyStyle(designer.status, refused.empty() ? "" : kErrorStyle);
  // A set may change other values (a new name, say); show them all afresh.
  const std::string selected = designer.selected;
  const std::vector<win::ui::DesignControl> controls = designer.session->Controls();
  for (size_t i = 0; i < controls.size() && i < designer.controls.size(); ++i) {
    if (designer.controls[i].name == selected) designer.selected = controls[i].name;
    designer.controls[i].name = controls[i].name;
  }
  // Refresh and not Fill, because the call may come from a signal of the very editor that Fill
  // would destroy. After a refusal this also puts the session's value back on the screen.
  Refresh(designer);
}

// The pointer holds until the next Fill, which clears the editors.
Editor* EditorOf(Designer& designer, GtkWidget* widget) {
  for (Editor& editor : designer.editors) {
    if (editor.widget == widget) return &editor;
  }
  return nullptr;
}

void OnEntryActivate(GtkEntry* entry, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  if (Editor* editor = EditorOf(designer, GTK_WIDGET(entry))) {
    Commit(designer, *editor, gtk_entry_get_text(entry));
  }
}

// Leaving an entry commits it just as Enter does. FALSE lets the entry's own focus handling run as
// well.
gboolean OnEntryLeft(GtkWidget* entry, GdkEvent*, gpointer data) {
  OnEntryActivate(GTK_ENTRY(entry), data);
  return FALSE;
}

void OnChoice(GtkComboBox* combo, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  Editor* editor = EditorOf(designer, GTK_WIDGET(combo));
  // The text is a fresh copy that must be freed, or null when no choice is active.
  gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(combo));
  if (editor != nullptr && text != nullptr) Commit(designer, *editor, text);
  g_free(text);
}

void OnPopup(GtkButton* button, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  Editor* editor = EditorOf(designer, GTK_WIDGET(button));
  if (editor == nullptr) return;
  const std::string failed = designer.session->OpenPopup(designer.selected, editor->property.name);
  // An empty result means the pop-up opened, and setting it clears an earlier message.
  designer.Status(failed);
  ApplyStyle(designer.status, failed.empty() ? "" : kErrorStyle);
}

void OnControlChosen(GtkComboBox* combo, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  const gchar* id = gtk_combo_box_get_active_id(combo);
  // Three cases are passed over: a change made by Select itself, a list with no active row, and
  // the control already selected, whose rows need no rebuild.
  if (!designer.updating && id != nullptr && designer.selected != id) Select(designer, id);
}

// Asks for a file name only while the session has none. Cancelling the chooser returns before
// anything is written and leaves the status line as it was.
void Save(Designer& designer) {
  std::string name = designer.session->FileName();
  if (name.empty()) {
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        "Save the form", GTK_WINDOW(designer.window), GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
        GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), "Form1.frm");
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
      gchar* chosen = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
      // Copied before the toolkit's string is freed; a null leaves name empty, which counts as
      // cancelled.
      if (chosen != nullptr) name = chosen;
      g_free(chosen);
    }
    gtk_widget_destroy(chooser);
    if (name.empty()) return;
  }
  const std::string failed = designer.session->Save(name);
  designer.Status(failed.empty() ? "saved to " + name : failed);
  ApplyStyle(designer.status, failed.empty() ? "" : kErrorStyle);
}

void OnSave(GtkButton*, gpointer data) {
  Save(*static_cast<Designer*>(data));
}

gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  // The mask drops states such as Num Lock, so that they don't hide the shortcut. Exactly Ctrl
  // must remain: Ctrl+Shift+S goes on to the widgets, as does ordinary typing.
  if ((event->state & gtk_accelerator_get_default_mod_mask()) != GDK_CONTROL_MASK) return FALSE;
  if (event->keyval == GDK_KEY_s) {
    Save(designer);
    return TRUE;
  }
  if (event->keyval == GDK_KEY_w || event->keyval == GDK_KEY_q) {
    // Only sets the flag; RunModal sees it after the event and destroys the window. Ctrl+Q ends
    // the window like Ctrl+W.
    designer.closed = true;
    return TRUE;
  }
  return FALSE;
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<Designer*>(data)->closed = true;
  // TRUE keeps the toolkit from destroying the window itself, which is left to RunModal.
  return TRUE;
}

// The property list of the selected control, with the values it holds now.
void Fill(Designer& designer) {
  if (designer.closed) return;  // the window is going
  // Raised before the old rows go: destroying an entry that has the focus can still send its
  // focus-out, and Commit must ignore it.
  designer.updating = true;
  gtk_container_foreach(
      GTK_CONTAINER(designer.grid), [](GtkWidget* child, gpointer) { gtk_widget_destroy(child); },
      nullptr);
  // The editors point to the widgets just destroyed, so they have to go with them.
  designer.editors.clear();
  int row = 0;
  for (const DesignProperty& property : designer.session->Properties(designer.selected)) {
    GtkWidget* label = gtk_label_new(property.name.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_grid_attach(GTK_GRID(designer.grid), label, 0, row, 1, 1);
    Editor editor;
    editor.property = property;
    // Tested before the kind, so a pop-up property gets its button whatever its kind is; KindName
    // decides in the same order.
    if (property.popup) {
      editor.shown = gtk_label_new(DisplayText(property.value).c_str());
      gtk_label_set_xalign(GTK_LABEL(editor.shown), 0);
      gtk_grid_attach(GTK_GRID(designer.grid), editor.shown, 1, row, 1, 1);
      editor.widget = gtk_button_new_with_label("...");
      g_signal_connect(editor.widget, "clicked", G_CALLBACK(OnPopup), &designer);
      gtk_grid_attach(GTK_GRID(designer.grid), editor.widget, 2, row, 1, 1);
    } else if (property.kind == DesignProperty::Kind::Choice) {
      editor.widget = gtk_combo_box_text_new();
      for (size_t i = 0; i < property.choices.size(); ++i) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(editor.widget),
                                       property.choices[i].c_str());
        if (property.choices[i] == property.value) {
          // List rows and choices share their indexes. A value that is not among the choices
          // leaves the combo box with nothing active.
          gtk_combo_box_set_active(GTK_COMBO_BOX(editor.widget), static_cast<gint>(i));
        }
      }
      // Connected after the active row is set, so filling the list raises no OnChoice.
      g_signal_connect(editor.widget, "changed", G_CALLBACK(OnChoice), &designer);
      gtk_grid_attach(GTK_GRID(designer.grid), editor.widget, 1, row, 2, 1);
    } else {
      editor.widget = gtk_entry_new();
      gtk_entry_set_width_chars(GTK_ENTRY(editor.widget), kEntryChars);
      gtk_entry_set_text(GTK_ENTRY(editor.widget), DisplayText(property.value).c_str());
      g_signal_connect(editor.widget, "activate", G_CALLBACK(OnEntryActivate), &designer);
      g_signal_connect(editor.widget, "focus-out-event", G_CALLBACK(OnEntryLeft), &designer);
      gtk_grid_attach(GTK_GRID(designer.grid), editor.widget, 1, row, 2, 1);
    }
    designer.editors.push_back(editor);
    ++row;
  }
  gtk_widget_show_all(designer.grid);
  designer.updating = false;
}

// The values the editors show, afresh from the control, in place: the
// widgets stay, so that an event on its way to one still reaches it.
void Refresh(Designer& designer) {
  if (designer.closed) return;
  designer.updating = true;
  const std::vector<DesignProperty> properties = designer.session->Properties(designer.selected);
  // Rows and properties are paired by position, up to the shorter of the two lists, so the
  // selected control must report its properties in the order that Fill saw.
  for (size_t i = 0; i < properties.size() && i < designer.editors.size(); ++i) {
    Editor& editor = designer.editors[i];
    editor.property = properties[i];
    const std::string text = DisplayText(editor.property.value);
    if (editor.shown != nullptr) {
      gtk_label_set_text(GTK_LABEL(editor.shown), text.c_str());
    } else if (GTK_IS_ENTRY(editor.widget)) {
      gtk_entry_set_text(GTK_ENTRY(editor.widget), text.c_str());
    } else if (GTK_IS_COMBO_BOX(editor.widget)) {
      // If no choice equals the value, the combo box keeps the row it had.
      for (size_t c = 0; c < editor.property.choices.size(); ++c) {
        if (editor.property.choices[c] == editor.property.value) {
          gtk_combo_box_set_active(GTK_COMBO_BOX(editor.widget), static_cast<gint>(c));
        }
      }
    }
  }
  designer.updating = false;
}

const char* KindName(const DesignProperty& property) {
  if (property.popup) return "popup";
  return property.kind == DesignProperty::Kind::Choice ? "choice" : "text";
}

// The text RunModal hands to the hook, one item a line. Places are read from the live widgets. A
// property's value comes last and escaped, so its line breaks can't split the line.
std::string Describe(Designer& designer) {
  std::string text = "kind: design\n";
  text += std::string("title: ") + gtk_window_get_title(GTK_WINDOW(designer.window)) + "\n";
  for (const ControlImage& control : designer.controls) {
    text += "control: " + control.name + " " + std::to_string(control.shown) + " " +
            ScreenPlace(control.image) + "\n";
  }
  text += "selected: " + designer.selected + "\n";
  for (const Editor& editor : designer.editors) {
    text += "property: " + editor.property.name + " " + KindName(editor.property) + " " +
            ScreenPlace(editor.widget) + " " + Escaped(editor.property.value) + "\n";
  }
  text += "save: " + ScreenPlace(designer.save) + "\n";
  return text;
}

}  // namespace

// Returns once the window is closed. The handlers keep the address of the local designer, which is
// sound because RunModal destroys the window before it returns.
void RunDesignWindow(FaceState& state, win::ui::DesignSession& session) {
  Designer designer;
  designer.state = &state;
  designer.session = &session;
  designer.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* window = designer.window;
  gtk_window_set_title(GTK_WINDOW(window), DisplayText(session.Title()).c_str());
  gtk_container_set_border_width(GTK_CONTAINER(window), kBorder);

  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
  GtkWidget* form = gtk_fixed_new();
  gtk_widget_set_size_request(form, kFormWidth, kFormHeight);
  GtkWidget* paper = gtk_event_box_new();
  ApplyStyle(paper, kFormStyle);
  gtk_container_add(GTK_CONTAINER(paper), form);
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_container_add(GTK_CONTAINER(frame), paper);
  gtk_widget_set_valign(frame, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(row), frame, FALSE, FALSE, 0);

  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSpacing);
  designer.chooser = gtk_combo_box_text_new();
  gtk_box_pack_start(GTK_BOX(column), designer.chooser, FALSE, FALSE, 0);
  designer.grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(designer.grid), 2);
  gtk_grid_set_column_spacing(GTK_GRID(designer.grid), kSpacing);
  gtk_box_pack_start(GTK_BOX(column), designer.grid, FALSE, FALSE, 0);
  GtkWidget* bottom = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
  designer.save = gtk_button_new_with_mnemonic("_Save");
  g_signal_connect(designer.save, "clicked", G_CALLBACK(OnSave), &designer);
  gtk_box_pack_start(GTK_BOX(bottom), designer.save, FALSE, FALSE, 0);
  designer.status = gtk_label_new("");
  gtk_label_set_xalign(GTK_LABEL(designer.status), 0);
  gtk_label_set_line_wrap(GTK_LABEL(designer.status), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(designer.status), 40);
  gtk_box_pack_start(GTK_BOX(bottom), designer.status, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(column), bottom, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(row), column, TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), row);

  for (const win::ui::DesignControl& control : session.Controls()) {
    ControlImage image;
    image.name = control.name;
    // An image has no window of its own to receive mouse buttons, so an event box around it does.
    image.box = gtk_event_box_new();
    image.image = gtk_image_new();
    gtk_container_add(GTK_CONTAINER(image.box), image.image);
    g_signal_connect(image.box, "button-press-event", G_CALLBACK(OnImagePressed), &designer);
    g_signal_connect(image.box, "button-release-event", G_CALLBACK(OnImagePressed), &designer);
    gtk_fixed_put(GTK_FIXED(form), image.box, control.left, control.top);
    // The name is both id and text: Select activates the row by id, and OnControlChosen reads the
    // id back as the control's name.
    gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(designer.chooser), control.name.c_str(),
                              control.name.c_str());
    designer.controls.push_back(image);
  }
  for (ControlImage& control : designer.controls) ShowImage(designer, control, false);
  g_signal_connect(designer.chooser, "changed", G_CALLBACK(OnControlChosen), &designer);
  // The first control starts out selected; a form without controls shows an empty property list.
  if (!designer.controls.empty()) Select(designer, designer.controls.front().name);

  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), &designer);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), &designer);
  RunModal(
      state, window, [&] { return designer.closed; }, [&] { return Describe(designer); },
      [&](int code) {
        // A negative code from the hook closes the window; other codes do nothing here.
        if (code < 0) designer.closed = true;
      });
}

}  // namespace face_gtk3
