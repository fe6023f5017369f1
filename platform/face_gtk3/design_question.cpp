// The question the design-time window asks before changes would be lost:
// Save, Discard or Cancel, Save the default. Esc and the close button
// cancel. Its description is a box's, each button with the answer code a
// hook presses it by (Yes, No and Cancel).
#include "design_window.h"

namespace face_gtk3 {
namespace {

constexpr int kBorder = 12;
constexpr int kSpacing = 12;
constexpr int kTextWidthChars = 50;
constexpr const char* kTitle = "Save changes?";

struct Choice {
  CloseAnswer answer;
  int code;  // the hook's code for it
  const char* label;
};
constexpr Choice kChoices[] = {{CloseAnswer::Save, win::IDYES, "_Save"},
                               {CloseAnswer::Discard, win::IDNO, "_Discard"},
                               {CloseAnswer::Cancel, win::IDCANCEL, "_Cancel"}};

struct Question {
  GtkWidget* buttons[std::size(kChoices)] = {};
  CloseAnswer answer = CloseAnswer::Cancel;
  bool answered = false;
};

void OnClicked(GtkButton* button, gpointer data) {
  auto* question = static_cast<Question*>(data);
  for (size_t i = 0; i < std::size(kChoices); ++i) {
    if (question->buttons[i] == GTK_WIDGET(button)) {
      question->answer = kChoices[i].answer;
      question->answered = true;
    }
  }
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* question = static_cast<Question*>(data);
  question->answer = CloseAnswer::Cancel;
  question->answered = true;
  return TRUE;
}

gboolean OnKey(GtkWidget* window, GdkEventKey* event, gpointer data) {
  if (event->keyval != GDK_KEY_Escape) return FALSE;
  return OnDelete(window, nullptr, data);
}

}  // namespace

CloseAnswer AskBeforeClosing(FaceState& state, const std::string& formName) {
  Question question;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), kTitle);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_container_set_border_width(GTK_CONTAINER(window), kBorder);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSpacing);
  const std::string text = "Save the changes to " + DisplayText(formName) +
                           " before closing?\nIf you discard them, they are lost.";
  GtkWidget* label = gtk_label_new(text.c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), kTextWidthChars);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_box_pack_start(GTK_BOX(column), label, TRUE, TRUE, 0);
  GtkWidget* row = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_button_box_set_layout(GTK_BUTTON_BOX(row), GTK_BUTTONBOX_END);
  gtk_box_set_spacing(GTK_BOX(row), kSpacing / 2);
  for (size_t i = 0; i < std::size(kChoices); ++i) {
    question.buttons[i] = gtk_button_new_with_mnemonic(kChoices[i].label);
    gtk_widget_set_can_default(question.buttons[i], TRUE);
    g_signal_connect(question.buttons[i], "clicked", G_CALLBACK(OnClicked), &question);
    gtk_container_add(GTK_CONTAINER(row), question.buttons[i]);
  }
  gtk_box_pack_start(GTK_BOX(column), row, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), column);
  gtk_widget_grab_default(question.buttons[0]);
  gtk_window_set_focus(GTK_WINDOW(window), question.buttons[0]);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), &question);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), &question);

  const auto describe = [&] {
    std::string description = "kind: box\n";
    description += std::string("title: ") + kTitle + "\n";
    description += "text: " + Escaped(text) + "\n";
    description += "place: " + ScreenPlace(window) + "\n";
    for (size_t i = 0; i < std::size(kChoices); ++i) {
      description += "button: " + std::to_string(kChoices[i].code) + " " + kChoices[i].label +
                     " " + ScreenPlace(question.buttons[i]) + (i == 0 ? " default" : "") + "\n";
    }
    return description;
  };
  RunModal(
      state, window, [&] { return question.answered; }, describe,
      [&](int code) {
        for (size_t i = 0; i < std::size(kChoices); ++i) {
          if (kChoices[i].code == code) gtk_button_clicked(GTK_BUTTON(question.buttons[i]));
        }
        if (code < 0) gtk_window_close(GTK_WINDOW(window));
      });
  return question.answered ? question.answer : CloseAnswer::Cancel;
}

}  // namespace face_gtk3
