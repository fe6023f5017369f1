// The design-time window's form: the toolbox button that places a control
// of the toolbox's class, and the controls drawn from their toolbox images
// at their Left and Top (pressed while the mouse holds them), the selected
// one marked by sizing handles. A held control follows the mouse and takes
// its new place when let go; Delete removes the selected one.
#include <algorithm>

#include "design_window.h"

namespace face_gtk3 {
namespace {

constexpr int kFormWidth = 320;
constexpr int kFormHeight = 240;
constexpr int kSpacing = 6;
constexpr int kPlaceStep = 16;  // a new control's place: the next step of a diagonal
constexpr int kPlaceFirst = 8;
constexpr int kHandle = 5;  // the sizing handles' side, in pixels
constexpr const char* kFormStyle = "* { background-color: #ffffff; }";

// Picks the variant of the toolbox image that suits the colour depth and the height of the first
// monitor, pressed or not. The result may be null, which ShowBitmap handles.
const win::Resource* BitmapFor(Designer& designer, const std::string& name, bool pressed) {
  GdkScreen* screen = gtk_widget_get_screen(designer.window);
  GdkMonitor* monitor = gdk_display_get_monitor(gdk_screen_get_display(screen), 0);
  // Stands in when there is no monitor to ask: a height of 240 * 4 = 960.
  GdkRectangle area{0, 0, kFormWidth, kFormHeight * 4};
  if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &area);
  const int depth = gdk_visual_get_depth(gdk_screen_get_system_visual(screen));
  const int offset = win::ui::ToolboxVariant(depth, area.height, pressed);
  return designer.session->ToolboxBitmap(name, offset);
}

// Shows a bitmap in image; the offset it has from the toolbox id.
int ShowBitmap(GtkWidget* image, const win::Resource* bitmap, int baseId) {
  GdkPixbuf* pixbuf = bitmap ? DecodeImage(bitmap->data, bitmap->size) : nullptr;
  if (pixbuf != nullptr) {
    gtk_image_set_from_pixbuf(GTK_IMAGE(image), pixbuf);
    // The image widget holds its own reference, so the one from decoding is given back here.
    g_object_unref(pixbuf);
  } else {
    // Covers both a missing bitmap and one that does not decode, so the control still has
    // something to be seen and held by.
    gtk_image_set_from_icon_name(GTK_IMAGE(image), "image-missing", GTK_ICON_SIZE_DND);
  }
  return bitmap ? bitmap->id - baseId : 0;
}

// The bitmap at offset 0 gives the base id, so control.shown becomes the offset of the variant on
// display, which DescribeForm prints. Without that bitmap the base is 0 and shown is the full id.
void ShowImage(Designer& designer, ControlImage& control, bool pressed) {
  const win::Resource* placed = designer.session->ToolboxBitmap(control.name, 0);
  control.shown = ShowBitmap(control.image, BitmapFor(designer, control.name, pressed),
                             placed ? placed->id : 0);
}

ControlImage* ImageOf(Designer& designer, GtkWidget* box) {
  for (ControlImage& control : designer.controls) {
    if (control.box == box) return &control;
  }
  return nullptr;
}

gboolean OnPressed(GtkWidget* box, GdkEventButton* event, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  ControlImage* control = ImageOf(designer, box);
  // GTK also sends double and triple clicks as press events of their own types; they must not
  // start a second drag.
  if (control == nullptr || event->type != GDK_BUTTON_PRESS || event->button != 1) return TRUE;
  if (control->name != designer.selected) Select(designer, control->name);
  // Keeps the pointer's place on the screen and the control's place at the press. Screen
  // coordinates are used since the box itself moves under the pointer, which would shift
  // coordinates relative to it.
  designer.drag = {true, false, event->x_root, event->y_root, control->left, control->top,
                   control->name};
  ShowImage(designer, *control, true);
  // The form's parent is the paper from MakeFormArea, which is made focusable so that it can
  // receive keys.
  gtk_widget_grab_focus(gtk_widget_get_parent(designer.form));
  return TRUE;
}

gboolean OnMotion(GtkWidget* box, GdkEventMotion* event, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  ControlImage* control = ImageOf(designer, box);
  // The name is compared as well, since a box can be given to another control by ShowControls
  // while the drag is on.
  if (control == nullptr || !designer.drag.held || control->name != designer.drag.name) {
    return FALSE;
  }
  // Counted from the press and not from the last event, so rounding does not add up. Pressed at
  // 500 with Left 24, the pointer at 510 gives 34; at 470 it gives -6, held at 0.
  const int left = std::max(0, designer.drag.left + static_cast<int>(event->x_root -
                                                                     designer.drag.pressX));
  const int top = std::max(0, designer.drag.top + static_cast<int>(event->y_root -
                                                                   designer.drag.pressY));
  // A shake of less than a pixel leaves moved unset, so a plain click is not taken for a move.
  if (left == control->left && top == control->top) return TRUE;
  designer.drag.moved = true;
  control->left = left;
  control->top = top;
  gtk_fixed_move(GTK_FIXED(designer.form), control->box, left, top);
  // The handles are drawn by the form and not by the box, so the form must be drawn again for them
  // to follow.
  gtk_widget_queue_draw(designer.form);
  return TRUE;
}

gboolean OnReleased(GtkWidget* box, GdkEventButton* event, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  ControlImage* control = ImageOf(designer, box);
  if (control == nullptr || event->button != 1 || !designer.drag.held) return TRUE;
  // Copied before the drag is cleared, as its name and moved flag are still needed below.
  const Drag drag = designer.drag;
  designer.drag = Drag{};
  ShowImage(designer, *control, false);
  // During the drag just the widget and its ControlImage were moved; the session learns the new
  // place here, once. It answers with an empty text, or with the reason for a refusal, which is
  // shown as an error.
  if (drag.moved) {
    const std::string refused =
        designer.session->MoveControl(drag.name, control->left, control->top);
    designer.Status(refused.empty() ? drag.name + " moved to " + std::to_string(control->left) +
                                          ", " + std::to_string(control->top)
                                    : refused,
                    !refused.empty());
    Changed(designer);
  }
  return TRUE;
}

// The sizing handles around the selected control, over the form.
gboolean OnDrawMark(GtkWidget* form, cairo_t* cr, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  for (const ControlImage& control : designer.controls) {
    if (control.name != designer.selected) continue;
    GtkAllocation box, area;
    gtk_widget_get_allocation(control.box, &box);
    gtk_widget_get_allocation(form, &area);
    // Both allocations are relative to the same parent window, so their difference is the box's
    // place within the form, where cairo draws. One handle's width less puts the first handle
    // outside the box.
    const double x = box.x - area.x - kHandle, y = box.y - area.y - kHandle;
    // For a box at 24 and 32 wide, x is 19 and the handles start at 19, 37.5 and 56: the first
    // ends where the box begins, the last starts where it ends.
    const double across[] = {x, x + (box.width + kHandle) / 2.0, x + box.width + kHandle};
    const double down[] = {y, y + (box.height + kHandle) / 2.0, y + box.height + kHandle};
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        // The middle of the nine places lies over the control itself, which leaves eight handles.
        if (i == 1 && j == 1) continue;
        cairo_rectangle(cr, across[i], down[j], kHandle, kHandle);
      }
    }
    cairo_fill(cr);
  }
  // FALSE lets the drawing go on to other handlers.
  return FALSE;
}

// A new control of the toolbox's class, at the next free step.
void OnToolbox(GtkButton*, gpointer data) {
  auto& designer = *static_cast<Designer*>(data);
  int step = 0;
  // A step is taken only if a control has both its Left and its Top there; one that merely
  // overlaps does not count.
  const auto taken = [&](int place) {
    return std::any_of(designer.controls.begin(), designer.controls.end(),
                       [&](const ControlImage& c) { return c.left == place && c.top == place; });
  };
  while (taken(kPlaceFirst + step * kPlaceStep)) ++step;
  // With controls at 8, 8 and 24, 24 the step is 2, and the new one goes to 8 + 2 * 16 = 40.
  const int place = kPlaceFirst + step * kPlaceStep;
  std::string name;
  const std::string refused = designer.session->AddControl(place, place, &name);
  designer.Status(refused.empty() ? name + " placed" : refused, !refused.empty());
  // ShowControls keeps a selection whose name it finds in the session's list, so the new control
  // stays selected.
  if (refused.empty()) designer.selected = name;
  Changed(designer);
}

}  // namespace

// Builds the row of toolbox button and form, and leaves both widgets in designer for the other
// functions, so it must run before ShowControls. The handlers keep the address of designer, which
// must outlive the widgets.
GtkWidget* MakeFormArea(Designer& designer) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kSpacing);
  designer.toolbox = gtk_button_new();
  GtkWidget* tool = gtk_image_new();
  ShowBitmap(tool, BitmapFor(designer, "", false), 0);
  gtk_button_set_image(GTK_BUTTON(designer.toolbox), tool);
  // Without this, GTK's settings may hide the image of a button.
  gtk_button_set_always_show_image(GTK_BUTTON(designer.toolbox), TRUE);
  gtk_widget_set_tooltip_text(designer.toolbox,
                              ("Place a " + designer.session->ToolboxClass()).c_str());
  gtk_widget_set_valign(designer.toolbox, GTK_ALIGN_START);
  g_signal_connect(designer.toolbox, "clicked", G_CALLBACK(OnToolbox), &designer);
  gtk_box_pack_start(GTK_BOX(row), designer.toolbox, FALSE, FALSE, 0);

  designer.form = gtk_fixed_new();
  gtk_widget_set_size_request(designer.form, kFormWidth, kFormHeight);
  // Connected after the default handler, which draws the controls, so that the handles come out on
  // top of them.
  g_signal_connect_after(designer.form, "draw", G_CALLBACK(OnDrawMark), &designer);
  // A GtkFixed has no window of its own; the event box around it gives the white ground and takes
  // the focus.
  GtkWidget* paper = gtk_event_box_new();
  gtk_widget_set_can_focus(paper, TRUE);
  ApplyStyle(paper, kFormStyle);
  gtk_container_add(GTK_CONTAINER(paper), designer.form);
  GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
  gtk_scrolled_window_set_min_content_width(GTK_SCROLLED_WINDOW(scroller), kFormWidth);
  gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), kFormHeight);
  gtk_container_add(GTK_CONTAINER(scroller), paper);
  GtkWidget* frame = gtk_frame_new(nullptr);
  gtk_container_add(GTK_CONTAINER(frame), scroller);
  gtk_box_pack_start(GTK_BOX(row), frame, TRUE, TRUE, 0);
  return row;
}

// Brings the widgets in line with the session's list. Boxes are reused by position, so after a
// removal a box may show another control than before; only the surplus is destroyed and only what
// is lacking is made.
void ShowControls(Designer& designer) {
  const std::vector<win::ui::DesignControl> controls = designer.session->Controls();
  // The selection stays with its control: by name, else by its place in
  // the list (a control just renamed).
  size_t selectedAt = controls.size();
  // Must come before the loops below, which overwrite the old names. If nothing matches,
  // selectedAt stays at the size of the new list, which means no place.
  for (size_t i = 0; i < designer.controls.size(); ++i) {
    if (designer.controls[i].name == designer.selected) selectedAt = i;
  }
  while (designer.controls.size() > controls.size()) {
    gtk_widget_destroy(designer.controls.back().box);
    designer.controls.pop_back();
  }
  for (size_t i = 0; i < controls.size(); ++i) {
    if (i == designer.controls.size()) {
      ControlImage image;
      image.box = gtk_event_box_new();
      image.image = gtk_image_new();
      gtk_container_add(GTK_CONTAINER(image.box), image.image);
      gtk_widget_add_events(image.box, GDK_BUTTON_MOTION_MASK);
      g_signal_connect(image.box, "button-press-event", G_CALLBACK(OnPressed), &designer);
      g_signal_connect(image.box, "motion-notify-event", G_CALLBACK(OnMotion), &designer);
      g_signal_connect(image.box, "button-release-event", G_CALLBACK(OnReleased), &designer);
      gtk_fixed_put(GTK_FIXED(designer.form), image.box, controls[i].left, controls[i].top);
      gtk_widget_show_all(image.box);
      designer.controls.push_back(image);
    }
    ControlImage& image = designer.controls[i];
    image.name = controls[i].name;
    image.left = controls[i].left;
    image.top = controls[i].top;
    gtk_fixed_move(GTK_FIXED(designer.form), image.box, image.left, image.top);
    ShowImage(designer, image, false);
  }
  const bool found = std::any_of(controls.begin(), controls.end(), [&](const auto& control) {
    return control.name == designer.selected;
  });
  // If the second of three controls is removed, selectedAt is 1 and the one that moved up is
  // selected; if the third is, 2 is past the end and the last one is taken. A renamed control is
  // found again at its old place.
  if (!found) {
    designer.selected = controls.empty() ? ""
                        : selectedAt < controls.size()
                            ? controls[selectedAt].name
                            : controls.back().name;
  }
  // Refilling the chooser makes GTK emit its "changed" signal; the flag marks these changes as the
  // program's own and not a user's choice.
  designer.updating = true;
  gtk_combo_box_text_remove_all(GTK_COMBO_BOX_TEXT(designer.chooser));
  for (const win::ui::DesignControl& control : controls) {
    // The name serves as id and as text, so the selection can be set, and read back in
    // DescribeForm, by name.
    gtk_combo_box_text_append(GTK_COMBO_BOX_TEXT(designer.chooser), control.name.c_str(),
                              control.name.c_str());
  }
  gtk_combo_box_set_active_id(GTK_COMBO_BOX(designer.chooser), designer.selected.c_str());
  designer.updating = false;
  gtk_widget_queue_draw(designer.form);
}

void RemoveSelected(Designer& designer) {
  if (designer.selected.empty()) return;
  // A copy, since designer.selected is rewritten when the controls are shown anew, and the name is
  // still needed for the status.
  const std::string name = designer.selected;
  const std::string refused = designer.session->RemoveControl(name);
  designer.Status(refused.empty() ? name + " removed" : refused, !refused.empty());
  Changed(designer);
  Fill(designer);
}

// Gives one line each for the toolbox, the form, every control (name, image offset, place), the
// chooser and the selection. Chooser and selection are read from their own sources, so a mismatch
// between them would show.
std::string DescribeForm(Designer& designer) {
  std::string text = "toolbox: " + ScreenPlace(designer.toolbox) + "\n";
  text += "form: " + ScreenPlace(designer.form) + "\n";
  for (const ControlImage& control : designer.controls) {
    text += "control: " + control.name + " " + std::to_string(control.shown) + " " +
            ScreenPlace(control.image) + "\n";
  }
  const gchar* chosen = gtk_combo_box_get_active_id(GTK_COMBO_BOX(designer.chooser));
  // The active id is null when the chooser has no choice, and a null pointer must not be added to
  // a string.
  text += std::string("chooser: ") + (chosen ? chosen : "") + "\n";
  return text + "selected: " + designer.selected + "\n";
}

}  // namespace face_gtk3
