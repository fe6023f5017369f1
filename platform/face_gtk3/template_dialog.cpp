// Dialogs from templates as windows: every item where its dialog units put
// it, through the base units (average character width and height) of the
// template's font. Enter presses the focused push button, else the default
// one (IDOK without one); Esc sends IDCANCEL; a click sends the button's
// id; closing sends WM_CLOSE. The dialog procedure ends the dialog.
#include <cmath>

#include "face_gtk3.h"

namespace face_gtk3 {
namespace {

using win::DialogItem;
using win::DialogItemKind;

// The text whose width, over 26 and halved with rounding, is the average
// character width: the desktop's way of measuring it.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr int kAlphabetHalves = 26;
constexpr int kUnitsAcross = 4;  // dialog units in the average character width
constexpr int kUnitsDown = 8;    // dialog units in the character height
constexpr const char* kFallbackFamily = "Sans";
constexpr int kFallbackPoints = 8;

// The template's look: its font, buttons as small as their rectangles,
// the default one marked by a dark border.
constexpr const char* kStyleSheet =
    "* { font-family: \"%s\", %s; font-size: %dpt; }\n"
    "button { padding: 0 4px; min-height: 0; min-width: 0; }\n"
    "button.dialog-default { border: 2px solid #000000; }\n";

// The item points into the template's own array, so the template must outlive the dialog; the
// widget belongs to its container.
struct Placed {
  const DialogItem* item;
  GtkWidget* widget;
};

// Shared by the signal handlers, which hold its address: it lives in RunTemplateDialog's frame and
// must not move while the window exists.
struct Dialog {
  win::ui::DialogSession* session = nullptr;
  GtkWidget* window = nullptr;
  std::vector<Placed> items;
  // Set before MakeItem runs, which compares addresses with it. It may be null, and Enter then
  // falls back to IDOK.
  const DialogItem* enter = nullptr;  // the default push button
  BaseUnits base{};

  void Command(int id) { session->Command(id); }
  // Null for a widget that is no push button, and for a null widget, as when nothing has the
  // focus.
  const DialogItem* ButtonOf(GtkWidget* widget) const {
    for (const Placed& placed : items) {
      if (placed.widget == widget && win::ui::detail::IsPushButton(*placed.item)) {
        return placed.item;
      }
    }
    return nullptr;
  }
};

// Rounds to the nearest pixel: 50 units at a base of 7 give (350 + 2) / 4 = 88.
int Across(int units, const BaseUnits& base) {
  return (units * base.x + kUnitsAcross / 2) / kUnitsAcross;
}
int Down(int units, const BaseUnits& base) {
  return (units * base.y + kUnitsDown / 2) / kUnitsDown;
}

void OnClicked(GtkButton* button, gpointer data) {
  auto* dialog = static_cast<Dialog*>(data);
  if (const DialogItem* item = dialog->ButtonOf(GTK_WIDGET(button))) dialog->Command(item->id);
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
  static_cast<Dialog*>(data)->session->Close();
  // TRUE stops the toolkit from destroying the window; the session decides whether it ends, and
  // RunModal destroys it then.
  return TRUE;
}

// Runs before the window's own key handling. TRUE ends the handling there, so Enter does not press
// a focused button a second time; FALSE leaves Tab and mnemonics to the toolkit.
gboolean OnKey(GtkWidget* window, GdkEventKey* event, gpointer data) {
  auto* dialog = static_cast<Dialog*>(data);
  switch (event->keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter: {
      const DialogItem* focused = dialog->ButtonOf(gtk_window_get_focus(GTK_WINDOW(window)));
      const DialogItem* pressed = focused ? focused : dialog->enter;
      dialog->Command(pressed ? pressed->id : win::IDOK);
      return TRUE;
    }
    case GDK_KEY_Escape:
      dialog->Command(win::IDCANCEL);
      return TRUE;
    default:
      return FALSE;
  }
}

gboolean DrawFrame(GtkWidget* widget, cairo_t* cairo, gpointer) {
  const double width = gtk_widget_get_allocated_width(widget);
  const double height = gtk_widget_get_allocated_height(widget);
  cairo_set_source_rgb(cairo, 0, 0, 0);
  cairo_set_line_width(cairo, 1);
  // A one-pixel line is centred on its path, so the half-pixel inset fills whole pixels and keeps
  // the far edges inside the widget.
  cairo_rectangle(cairo, 0.5, 0.5, width - 1, height - 1);
  cairo_stroke(cairo);
  return FALSE;
}

// The widget's style, and its children's.
void StyleAll(GtkWidget* widget, const std::string& css) {
  ApplyStyle(widget, css.c_str());
  if (GTK_IS_CONTAINER(widget)) {
    // forall also visits internal children, which foreach would leave out.
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) { StyleAll(child, *static_cast<std::string*>(data)); },
        const_cast<std::string*>(&css));
  }
}

GtkWidget* MakeImage(win::HINSTANCE module, win::ResourceType type, int id) {
  const win::Resource* resource = win::FindResource(module, type, id);
  GdkPixbuf* image = resource ? DecodeImage(resource->data, resource->size) : nullptr;
  // A missing or undecodable image still gets an empty widget, so the item keeps its place and
  // ItemText can report it.
  if (image == nullptr) return gtk_image_new();
  GtkWidget* widget = gtk_image_new_from_pixbuf(image);
  g_object_unref(image);
  return widget;
}

// align places the text in the label's box, while justify lines up wrapped lines with each other;
// both are needed for centred or right-aligned text.
GtkWidget* MakeLabel(const DialogItem& item, float align, GtkJustification justify) {
  GtkWidget* label = gtk_label_new(DisplayText(win::ui::detail::PlainText(item.text)).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), align);
  gtk_label_set_yalign(GTK_LABEL(label), 0);
  gtk_label_set_justify(GTK_LABEL(label), justify);
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  // Wrapped within the item's width, not at the label's natural one.
  gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
  return label;
}

GtkWidget* MakeItem(Dialog& dialog, const DialogItem& item, win::HINSTANCE module) {
  switch (item.kind) {
    case DialogItemKind::DefPushButton:
    case DialogItemKind::PushButton: {
      char mnemonic = 0;
      GtkWidget* button = gtk_button_new_with_mnemonic(
          MnemonicLabel(item.text ? item.text : "", &mnemonic).c_str());
      // Without this, gtk_widget_grab_default in RunTemplateDialog could not make the button the
      // default.
      gtk_widget_set_can_default(button, TRUE);
      g_signal_connect(button, "clicked", G_CALLBACK(OnClicked), &dialog);
      // The item must be the template's own element, not a copy, because the default button is
      // recognised by its address.
      if (&item == dialog.enter) {
        gtk_style_context_add_class(gtk_widget_get_style_context(button), "dialog-default");
      }
      return button;
    }
    case DialogItemKind::StaticLeft:
      return MakeLabel(item, 0, GTK_JUSTIFY_LEFT);
    case DialogItemKind::StaticCenter:
      return MakeLabel(item, 0.5, GTK_JUSTIFY_CENTER);
    case DialogItemKind::StaticRight:
      return MakeLabel(item, 1, GTK_JUSTIFY_RIGHT);
    case DialogItemKind::Icon:
      return MakeImage(module, win::ResourceType::Icon, item.iconId);
    case DialogItemKind::Bitmap:
      return MakeImage(module, win::ResourceType::Bitmap, item.iconId);
    case DialogItemKind::BlackFrame: {
      GtkWidget* frame = gtk_drawing_area_new();
      g_signal_connect(frame, "draw", G_CALLBACK(DrawFrame), nullptr);
      return frame;
    }
  }
  // A kind no case handles still gets a widget, since the caller sizes and places whatever comes
  // back.
  return gtk_label_new("");
}

const char* KindName(DialogItemKind kind) {
  switch (kind) {
    case DialogItemKind::DefPushButton:
      return "defpushbutton";
    case DialogItemKind::PushButton:
      return "pushbutton";
    case DialogItemKind::StaticLeft:
      return "static-left";
    case DialogItemKind::StaticCenter:
      return "static-center";
    case DialogItemKind::StaticRight:
      return "static-right";
    case DialogItemKind::Icon:
      return "icon";
    case DialogItemKind::Bitmap:
      return "bitmap";
    case DialogItemKind::BlackFrame:
      return "frame";
  }
  return "";
}

std::string ItemText(const Placed& placed) {
  if (GTK_IS_LABEL(placed.widget)) return gtk_label_get_text(GTK_LABEL(placed.widget));
  // The label as it was set, so the mnemonic's underscore is included: "_Save", not "Save".
  if (GTK_IS_BUTTON(placed.widget)) return gtk_button_get_label(GTK_BUTTON(placed.widget));
  if (GTK_IS_IMAGE(placed.widget)) {
    GdkPixbuf* image = gtk_image_get_pixbuf(GTK_IMAGE(placed.widget));
    if (image == nullptr) return "(no image)";
    return std::to_string(placed.item->iconId) + " " + std::to_string(gdk_pixbuf_get_width(image)) +
           "x" + std::to_string(gdk_pixbuf_get_height(image));
  }
  return "";
}

// RunModal's hook asks for this in an idle call after the window is mapped, so the places are
// those on the screen.
std::string Describe(const Dialog& dialog, GtkWidget* client) {
  std::string text = "kind: dialog\n";
  text += std::string("title: ") + gtk_window_get_title(GTK_WINDOW(dialog.window)) + "\n";
  text += "base: " + std::to_string(dialog.base.x) + " " + std::to_string(dialog.base.y) + "\n";
  // The places are in the toolkit's units; the screen's pixels are these
  // times the display's scale.
  text += "scale: " + std::to_string(gtk_widget_get_scale_factor(dialog.window)) + "\n";
  text += "client: " + ScreenPlace(client) + "\n";
  for (const Placed& placed : dialog.items) {
    // A line reads, for example, "item: pushbutton 1 110 70 80 24 _OK (focus)": kind, id, place,
    // text. Escaped keeps a text with line feeds on this one line.
    text += std::string("item: ") + KindName(placed.item->kind) + " " +
            std::to_string(placed.item->id) + " " + ScreenPlace(placed.widget) + " " +
            Escaped(ItemText(placed));
    if (gtk_window_get_focus(GTK_WINDOW(dialog.window)) == placed.widget) text += " (focus)";
    text += "\n";
  }
  return text;
}

}  // namespace

BaseUnits BaseUnitsOf(GtkWidget* widget, const char* fontName, int pointSize) {
  // The families are tried in order, so a font that is not installed gives way to the second name.
  const std::string families =
      std::string(fontName ? fontName : kFallbackFamily) + "," + kFallbackFamily;
  PangoFontDescription* font = pango_font_description_from_string(families.c_str());
  pango_font_description_set_size(font,
                                  (pointSize > 0 ? pointSize : kFallbackPoints) * PANGO_SCALE);
  PangoContext* context = gtk_widget_get_pango_context(widget);
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, kAlphabet, -1);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, font, nullptr);
  const int lineHeight = PANGO_PIXELS(pango_font_metrics_get_ascent(metrics) +
                                      pango_font_metrics_get_descent(metrics));
  pango_font_metrics_unref(metrics);
  g_object_unref(layout);
  pango_font_description_free(font);
  // Dividing by 26 gives twice the average width of the 52 letters, so adding 1 before halving
  // rounds it: 400 pixels give 15, then 16 / 2 = 8. The layout's height stands in when the metrics
  // give no line height.
  return BaseUnits{(width / kAlphabetHalves + 1) / 2, lineHeight > 0 ? lineHeight : height};
}

bool RunTemplateDialog(FaceState& state, win::ui::DialogSession& session) {
  const win::DialogTemplate& form = session.Template();
  Dialog dialog;
  dialog.session = &session;
  dialog.enter = win::ui::detail::DefaultPushButton(form);

  dialog.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWidget* window = dialog.window;
  gtk_window_set_title(GTK_WINDOW(window), DisplayText(form.caption ? form.caption : "").c_str());
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_deletable(GTK_WINDOW(window), (form.style & win::WS_SYSMENU) != 0);
  dialog.base = BaseUnitsOf(window, form.fontName, form.pointSize);

  GtkWidget* client = gtk_fixed_new();
  gtk_widget_set_size_request(client, Across(form.cx, dialog.base), Down(form.cy, dialog.base));
  for (size_t i = 0; i < form.itemCount; ++i) {
    const DialogItem& item = form.items[i];
    GtkWidget* widget = MakeItem(dialog, item, session.Module());
    const bool image = item.kind == DialogItemKind::Icon || item.kind == DialogItemKind::Bitmap;
    // Images keep their own size, as the desktop draws them.
    if (!image) {
      gtk_widget_set_size_request(widget, Across(item.cx, dialog.base), Down(item.cy, dialog.base));
    }
    gtk_fixed_put(GTK_FIXED(client), widget, Across(item.x, dialog.base),
                  Down(item.y, dialog.base));
    dialog.items.push_back({&item, widget});
  }
  gtk_container_add(GTK_CONTAINER(window), client);

  char css[512];
  std::snprintf(css, sizeof css, kStyleSheet, form.fontName ? form.fontName : kFallbackFamily,
                kFallbackFamily, form.pointSize > 0 ? form.pointSize : kFallbackPoints);
  StyleAll(window, css);

  // At its place: its dialog units from the owner's corner; a dialog that
  // gives no place (0,0) is centred over its owner, or on the screen.
  GtkWindow* owner = Innermost(state);
  if (form.x == 0 && form.y == 0) {
    if (owner == nullptr) {
      gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    } else {
      int x = 0, y = 0;
      GtkAllocation area;
      gtk_widget_get_allocation(GTK_WIDGET(owner), &area);
      if (GdkWindow* shown = gtk_widget_get_window(GTK_WIDGET(owner))) {
        gdk_window_get_origin(shown, &x, &y);
      }
      gtk_window_move(GTK_WINDOW(window),
                      x + (area.width - Across(form.cx, dialog.base)) / 2,
                      y + (area.height - Down(form.cy, dialog.base)) / 2);
    }
  } else {
    int originX = 0, originY = 0;
    if (owner != nullptr) gtk_window_get_position(owner, &originX, &originY);
    gtk_window_move(GTK_WINDOW(window), originX + Across(form.x, dialog.base),
                    originY + Down(form.y, dialog.base));
  }

  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), &dialog);
  g_signal_connect(window, "key-press-event", G_CALLBACK(OnKey), &dialog);
  for (const Placed& placed : dialog.items) {
    if (placed.item == dialog.enter) {
      gtk_widget_grab_default(placed.widget);
      gtk_window_set_focus(GTK_WINDOW(window), placed.widget);
    }
  }

  RunModal(
      state, window, [&] { return session.Ended(); }, [&] { return Describe(dialog, client); },
      [&](int code) {
        if (code < 0) {
          gtk_window_close(GTK_WINDOW(window));
          return;
        }
        for (const Placed& placed : dialog.items) {
          if (win::ui::detail::IsPushButton(*placed.item) && placed.item->id == code) {
            gtk_button_clicked(GTK_BUTTON(placed.widget));
            return;
          }
        }
        dialog.Command(code);
      });
  return session.Ended();
}

}  // namespace face_gtk3
