// Message boxes as windows: the caption, the icon of the style, the text
// with its line breaks, and the style's buttons in the desktop's order with
// their mnemonics; the default button has the focus. Esc and the close
// button answer Cancel where the box has it, OK on a box with OK alone,
// and nothing otherwise.
#include "face_gtk3.h"

namespace face_gtk3 {
namespace {

using win::UINT;

// Shows a message box request as a modal window and returns the answer chosen. ShowBox derives the
// buttons, default and icon from the style, builds the widgets and hands them to RunModal. Clicks,
// keys and the close button all end in Box::Answer, which records the answer; RunModal watches the
// answered flag and then takes the window down. The Box lives on ShowBox's stack, and the handlers
// reach it through their data pointer.
constexpr int kBorder = 12;
constexpr int kSpacing = 12;
constexpr int kButtonSpacing = 6;
constexpr int kTextWidthChars = 60;  // wider texts wrap
// The default button stands out by a dark border, as on the desktop.
constexpr const char* kDefaultStyle = "button { border: 2px solid #000000; }";

struct ButtonLabel {
  int answer;
  const char* text;  // with its mnemonic mark
};
// OK and Cancel carry no mark, so no letter presses them; MnemonicLabel turns the marks of the
// others into the toolkit's form.
constexpr ButtonLabel kButtonLabels[] = {{win::IDOK, "OK"},          {win::IDCANCEL, "Cancel"},
                                         {win::IDABORT, "&Abort"},   {win::IDRETRY, "&Retry"},
                                         {win::IDIGNORE, "&Ignore"}, {win::IDYES, "&Yes"},
                                         {win::IDNO, "&No"}};

struct IconOfStyle {
  UINT icon;
  const char* name;  // the theme's icon
};
constexpr IconOfStyle kIcons[] = {{win::MB_ICONSTOP, "dialog-error"},
                                  {win::MB_ICONQUESTION, "dialog-question"},
                                  {win::MB_ICONEXCLAMATION, "dialog-warning"},
                                  {win::MB_ICONINFORMATION, "dialog-information"}};

// An answer missing from the table gets an empty label rather than a failure.
const char* LabelOf(int answer) {
  for (const ButtonLabel& label : kButtonLabels) {
    if (label.answer == answer) return label.text;
  }
  return "";
}

// mnemonic is lower case, or 0 for none, as MnemonicLabel delivers it; OnKey lowers the typed
// letter to match.
struct BoxButton {
  int answer;
  char mnemonic;
  GtkWidget* widget;
};

struct Box {
  std::vector<BoxButton> buttons;
  int escapeAnswer = 0;  // 0: Esc and closing do nothing
  int answer = 0;
  bool answered = false;
  std::string iconName;

  // A code without a button in this box is ignored, so answered can become true only with an
  // answer the box offers.
  void Answer(int code) {
    for (const BoxButton& button : buttons) {
      if (button.answer == code) {
        answer = code;
        answered = true;
      }
    }
  }
};

void OnClicked(GtkButton* widget, gpointer data) {
  auto* box = static_cast<Box*>(data);
  for (const BoxButton& button : box->buttons) {
    if (button.widget == GTK_WIDGET(widget)) box->Answer(button.answer);
  }
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* box = static_cast<Box*>(data);
  // On a box with just Yes and No, escapeAnswer is 0 and the request to close is dropped.
  if (box->escapeAnswer != 0) box->Answer(box->escapeAnswer);
  return TRUE;  // the box is destroyed by its run, not here
}

// Esc as the close button; a button's letter, with or without Alt,
// presses it.
gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* box = static_cast<Box*>(data);
  if (event->keyval == GDK_KEY_Escape) {
    if (box->escapeAnswer != 0) box->Answer(box->escapeAnswer);
    // Esc is consumed even when it answers nothing, so the toolkit doesn't act on it either.
    return TRUE;
  }
  const guint state = event->state & gtk_accelerator_get_default_mod_mask();
  // Only a bare letter or Alt with it counts; other combinations, Shift included, go on to the
  // toolkit.
  if (state != 0 && state != GDK_MOD1_MASK) return FALSE;
  const gunichar letter = g_unichar_tolower(gdk_keyval_to_unicode(event->keyval));
  for (const BoxButton& button : box->buttons) {
    // Keys without a character, such as F1, convert to 0. Without the test for 0 they would match
    // OK or Cancel, whose mnemonic is 0.
    if (button.mnemonic != 0 && letter == static_cast<gunichar>(button.mnemonic)) {
      gtk_widget_grab_focus(button.widget);
      box->Answer(button.answer);
      return TRUE;
    }
  }
  return FALSE;
}

// "default" marks the style's default button and "focus" the one that has the focus now; the two
// part once the user moves on with Tab.
std::string Describe(GtkWidget* window, GtkWidget* label, const Box& box, int defaultAnswer) {
  std::string text = "kind: box\n";
  text += std::string("title: ") + gtk_window_get_title(GTK_WINDOW(window)) + "\n";
  text += "icon: " + (box.iconName.empty() ? std::string("none") : box.iconName) + "\n";
  text += "text: " + Escaped(gtk_label_get_text(GTK_LABEL(label))) + "\n";
  text += "place: " + ScreenPlace(window) + "\n";
  for (const BoxButton& button : box.buttons) {
    text += "button: " + std::to_string(button.answer) + " " +
            gtk_button_get_label(GTK_BUTTON(button.widget)) + " " + ScreenPlace(button.widget);
    if (button.answer == defaultAnswer) text += " default";
    if (gtk_window_get_focus(GTK_WINDOW(window)) == button.widget) text += " focus";
    text += "\n";
  }
  return text;
}

// What Esc and the close button answer: Cancel where the box has it, OK on
// a box with OK alone, else 0 (nothing).
int EscapeAnswerOf(const std::vector<int>& answers) {
  for (int answer : answers) {
    if (answer == win::IDCANCEL) return win::IDCANCEL;
  }
  if (answers.size() == 1 && answers.front() == win::IDOK) return win::IDOK;
  return 0;
}

// The box's window: its caption, centred on the innermost window open (or
// the screen), closable only where Esc answers.
GtkWidget* NewBoxWindow(FaceState& state, const std::string& caption, const Box& box) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), caption.c_str());
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(GTK_WINDOW(window), Innermost(state) != nullptr
                                                  ? GTK_WIN_POS_CENTER_ON_PARENT
                                                  : GTK_WIN_POS_CENTER);
  gtk_window_set_deletable(GTK_WINDOW(window), box.escapeAnswer != 0);
  gtk_container_set_border_width(GTK_CONTAINER(window), kBorder);
  return window;
}

// The row of the style's icon (box.iconName, "" for none) and the text,
// which wraps past kTextWidthChars; returns the text's label.
GtkWidget* AddTextRow(GtkWidget* column, const win::ui::MessageBoxRequest& request, Box& box) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
  for (const IconOfStyle& icon : kIcons) {
    if (icon.icon == (request.style & win::MB_ICONMASK)) box.iconName = icon.name;
  }
  if (!box.iconName.empty()) {
    GtkWidget* image = gtk_image_new_from_icon_name(box.iconName.c_str(), GTK_ICON_SIZE_DIALOG);
    gtk_widget_set_valign(image, GTK_ALIGN_START);
    gtk_box_pack_start(GTK_BOX(row), image, FALSE, FALSE, 0);
  }
  GtkWidget* label = gtk_label_new(DisplayText(request.text).c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(label), kTextWidthChars);
  gtk_label_set_xalign(GTK_LABEL(label), 0);
  gtk_widget_set_valign(label, GTK_ALIGN_CENTER);
  gtk_box_pack_start(GTK_BOX(row), label, TRUE, TRUE, 0);
  gtk_box_pack_start(GTK_BOX(column), row, TRUE, TRUE, 0);
  return label;
}

// The buttons in the desktop's order, each with its mnemonic, into
// box.buttons; returns the default one (marked by its border), or null.
GtkWidget* AddButtons(GtkWidget* column, const std::vector<int>& answers, int defaultAnswer,
                      Box& box) {
  GtkWidget* buttons = gtk_button_box_new(GTK_ORIENTATION_HORIZONTAL);
  gtk_button_box_set_layout(GTK_BUTTON_BOX(buttons), GTK_BUTTONBOX_CENTER);
  gtk_box_set_spacing(GTK_BOX(buttons), kButtonSpacing);
  GtkWidget* defaultButton = nullptr;
  for (int answer : answers) {
    char mnemonic = 0;
    const std::string text = MnemonicLabel(LabelOf(answer), &mnemonic);
    GtkWidget* button = gtk_button_new_with_mnemonic(text.c_str());
    gtk_widget_set_can_default(button, TRUE);
    g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), &box);
    gtk_container_add(GTK_CONTAINER(buttons), button);
    box.buttons.push_back({answer, mnemonic, button});
    if (answer == defaultAnswer) {
      defaultButton = button;
      ApplyStyle(button, kDefaultStyle);
    }
  }
  gtk_box_pack_start(GTK_BOX(column), buttons, FALSE, FALSE, 0);
  return defaultButton;
}

// A scripted answer: a negative code closes the window, any other clicks
// the button of that answer (none when the box has no such button).
void Press(GtkWidget* window, const Box& box, int code) {
  if (code < 0) {
    gtk_window_close(GTK_WINDOW(window));
    return;
  }
  for (const BoxButton& button : box.buttons) {
    if (button.answer == code) gtk_button_clicked(GTK_BUTTON(button.widget));
  }
}

}  // namespace

int ShowBox(FaceState& state, const win::ui::MessageBoxRequest& request) {
  const std::vector<int> answers = win::ui::ButtonsOf(request.style);
  const int defaultAnswer = win::ui::DefaultButtonOf(request.style);
  Box box;
  box.escapeAnswer = EscapeAnswerOf(answers);

  GtkWidget* window = NewBoxWindow(state, DisplayText(request.caption), box);
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, kSpacing);
  GtkWidget* label = AddTextRow(column, request, box);
  GtkWidget* defaultButton = AddButtons(column, answers, defaultAnswer, box);
  gtk_container_add(GTK_CONTAINER(window), column);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), &box);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), &box);
  if (defaultButton != nullptr) {
    gtk_widget_grab_default(defaultButton);
    gtk_window_set_focus(GTK_WINDOW(window), defaultButton);
  }

  RunModal(
      state, window, [&] { return box.answered; },
      [&] { return Describe(window, label, box, defaultAnswer); },
      [&](int code) { Press(window, box, code); });
  return box.answered ? box.answer : 0;
}

}  // namespace face_gtk3
