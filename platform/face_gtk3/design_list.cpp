// The design-time window's property list: texts edited as text (Enter or
// leaving the field sets them), choices from their list texts, pop-ups
// behind a "..." button; a value refused is put back, with the reason.
#include "design_window.h"

namespace face_gtk3 {
namespace {

using win::ui::DesignProperty;

constexpr int kEntryChars = 24;

PropertyEditor* EditorOf(Designer& designer, GtkWidget* widget) {
  for (PropertyEditor& editor : designer.editors) {
    if (editor.widget == widget) return &editor;
  }
  return nullptr;
}

void Commit(Designer& designer, PropertyEditor& editor, const std::string& value) {
  if (designer.updating || value == editor.property.value) return;
  const std::string refused =
      designer.session->SetProperty(designer.selected, editor.property.name, value);
  designer.Status(refused.empty() ? editor.property.name + " = " + value : refused,
                  !refused.empty());
  Changed(designer);
}

void OnEntryActivate(GtkEntry* entry, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  if (PropertyEditor* editor = EditorOf(designer, GTK_WIDGET(entry))) {
    Commit(designer, *editor, gtk_entry_get_text(entry));
  }
}

gboolean OnEntryLeft(GtkWidget* entry, GdkEvent*, gpointer data) {
  OnEntryActivate(GTK_ENTRY(entry), data);
  return FALSE;
}

void OnChoice(GtkComboBox* combo, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  PropertyEditor* editor = EditorOf(designer, GTK_WIDGET(combo));
  gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(combo));
  if (editor != nullptr && text != nullptr) Commit(designer, *editor, text);
  g_free(text);
}

void OnPopup(GtkButton* button, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  PropertyEditor* editor = EditorOf(designer, GTK_WIDGET(button));
  if (editor == nullptr) return;
  const std::string failed = designer.session->OpenPopup(designer.selected, editor->property.name);
  designer.Status(failed, !failed.empty());
}

}  // namespace

// The property list of the selected control, with the values it holds now.
void Fill(Designer& designer) {
  if (designer.closed) return;  // the window is going
  designer.updating = true;
  gtk_container_foreach(
      GTK_CONTAINER(designer.grid), [](GtkWidget* child, gpointer) { gtk_widget_destroy(child); },
      nullptr);
  designer.editors.clear();
  int row = 0;
  for (const DesignProperty& property : designer.session->Properties(designer.selected)) {
    GtkWidget* label = gtk_label_new(property.name.c_str());
    gtk_label_set_xalign(GTK_LABEL(label), 0);
    gtk_grid_attach(GTK_GRID(designer.grid), label, 0, row, 1, 1);
    PropertyEditor editor;
    editor.property = property;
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
          gtk_combo_box_set_active(GTK_COMBO_BOX(editor.widget), static_cast<gint>(i));
        }
      }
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
  for (size_t i = 0; i < properties.size() && i < designer.editors.size(); ++i) {
    PropertyEditor& editor = designer.editors[i];
    editor.property = properties[i];
    const std::string text = DisplayText(editor.property.value);
    if (editor.shown != nullptr) {
      gtk_label_set_text(GTK_LABEL(editor.shown), text.c_str());
    } else if (GTK_IS_ENTRY(editor.widget)) {
      gtk_entry_set_text(GTK_ENTRY(editor.widget), text.c_str());
    } else if (GTK_IS_COMBO_BOX(editor.widget)) {
      for (size_t c = 0; c < editor.property.choices.size(); ++c) {
        if (editor.property.choices[c] == editor.property.value) {
          gtk_combo_box_set_active(GTK_COMBO_BOX(editor.widget), static_cast<gint>(c));
        }
      }
    }
  }
  designer.updating = false;
}

}  // namespace face_gtk3
