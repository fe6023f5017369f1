// Driving the design-time window as a user does, for the face's tests: the
// places of its properties and controls from its latest description, a
// property scrolled into view before it is used, clicks, typing and
// dragging, and the window's picture for docs/screenshots.
#pragma once

#include <string>
#include <vector>

#include "desktop.h"

namespace face_test {

// "x y w h" and its parts.
struct Place {
  int x = 0, y = 0, width = 0, height = 0;
};
Place PlaceOf(const std::string& text);
// The place of a "property: NAME ..." or "control: NAME ..." line.
Place PropertyPlace(const std::string& design, const std::string& name);
Place ControlPlace(const std::string& design, const std::string& name);
// Its value as the property list shows it.
std::string PropertyValue(const std::string& design, const std::string& name);
// The names of the "control:" lines, in order.
std::vector<std::string> ControlNames(const std::string& design);

void ClickAt(const Place& place);
// Scrolls the property list until the property stands whole in it; its
// place then, from the latest description (width 0 when it never did).
Place Reveal(Watcher& watcher, const std::string& property);
// Types text into a text property (all of it replaced) and presses Enter.
void TypeInto(Watcher& watcher, const std::string& property, const std::string& text);
// Turns a choice with the mouse wheel (4 up, 5 down).
void Turn(Watcher& watcher, const std::string& property, const char* wheel);
// Holds the control with the mouse and lets it go dx, dy further.
void DragBy(const Place& control, int dx, int dy);
// The latest design description once it satisfies ok; "" when it never did.
std::string DesignOnce(Watcher& watcher, const std::function<bool(const std::string&)>& ok);

// The screen's pixels of a place, as RGB bytes.
std::string Pixels(const Place& place, const std::string& scratchFile);
// Saves the design window's part of the screen as NAME.png in the folder
// DIZEZ_SCREENSHOTS names (make screenshots); nothing when it is not set.
void Screenshot(const std::string& design, const std::string& name);

}  // namespace face_test
