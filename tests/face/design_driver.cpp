// Driving the design-time window under the private X server.
#include "design_driver.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/scratch.h"

namespace face_test {
namespace {

// Slept after the input, so that the next description or picture taken shows its effect.
constexpr auto kSettle = std::chrono::milliseconds(300);
// With the pause after each turn of the wheel, Reveal gives up after about nine seconds.
constexpr int kScrollTries = 30;
constexpr int kDragSteps = 6;

// Returns what follows the name on the first line that has it, or "". The space after the name
// keeps "Left" from matching a line for "LeftMargin".
std::string Line(const std::string& design, const std::string& key, const std::string& name) {
  for (const std::string& line : Fields(design, key)) {
    if (line.rfind(name + " ", 0) == 0) return line.substr(name.size() + 1);
  }
  return "";
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The reverse of PlaceOf, for Centre, which takes a place as text.
std::string PlaceText(const Place& place) {
  return std::to_string(place.x) + " " + std::to_string(place.y) + " " +
         std::to_string(place.width) + " " + std::to_string(place.height);
}

// Only the height is compared, and a width of 0 means no place at all. In a list at y 100 with
// height 200, a row at y 290 with height 20 ends at 310, past 300, and is not inside.
bool Inside(const Place& inner, const Place& outer) {
  return inner.width > 0 && inner.y >= outer.y && inner.y + inner.height <= outer.y + outer.height;
}

}  // namespace

// A number that is missing or unreadable leaves itself and those after it at 0, so "" gives the
// empty place.
Place PlaceOf(const std::string& text) {
  Place place;
  std::istringstream in(text);
  in >> place.x >> place.y >> place.width >> place.height;
  return place;
}

// "property: NAME KIND x y w h VALUE"
Place PropertyPlace(const std::string& design, const std::string& name) {
  const std::vector<std::string> words = Words(Line(design, "property", name));
  // KIND and the four numbers must be there; the value may be empty. A property that is not listed
  // gives the empty place.
  if (words.size() < 5) return {};
  return PlaceOf(words[1] + " " + words[2] + " " + words[3] + " " + words[4]);
}

// Steps over KIND and the four numbers, so "text 10 20 30 40 a  b" gives "a  b". Words would lose
// the double space.
std::string PropertyValue(const std::string& design, const std::string& name) {
  const std::string line = Line(design, "property", name);
  size_t at = 0;
  for (int word = 0; word < 5 && at != std::string::npos; ++word) {
    at = line.find(' ', at);
    if (at != std::string::npos) ++at;
  }
  return at == std::string::npos ? "" : line.substr(at);
}

// "control: NAME OFFSET x y w h"
Place ControlPlace(const std::string& design, const std::string& name) {
  const std::vector<std::string> words = Words(Line(design, "control", name));
  if (words.size() < 5) return {};
  return PlaceOf(words[1] + " " + words[2] + " " + words[3] + " " + words[4]);
}

std::vector<std::string> ControlNames(const std::string& design) {
  std::vector<std::string> names;
  for (const std::string& line : Fields(design, "control")) names.push_back(Words(line).at(0));
  return names;
}

void ClickAt(const Place& place) {
  std::vector<std::string> args = {"mousemove"};
  for (const std::string& part : Centre(PlaceText(place))) args.push_back(part);
  args.insert(args.end(), {"click", "1"});
  Xdo(args);
  std::this_thread::sleep_for(kSettle);
}

// The place is read afresh on each round because scrolling moves the rows. A row above the list's
// top turns the wheel up (4); one below it, or cut off at its lower edge, turns it down (5). An
// unlisted property ends the search at once.
Place Reveal(Watcher& watcher, const std::string& property) {
  for (int i = 0; i < kScrollTries; ++i) {
    const std::string design = watcher.Latest("design");
    const Place list = PlaceOf(Field(design, "list"));
    const Place place = PropertyPlace(design, property);
    if (Inside(place, list)) return place;
    if (place.width == 0) return place;
    // The wheel over the names' column, where no choice turns.
    Xdo({"mousemove", std::to_string(list.x + 4), std::to_string(list.y + list.height / 2), "click",
         place.y < list.y ? "4" : "5"});
    std::this_thread::sleep_for(kSettle);
  }
  return {};
}

void TypeInto(Watcher& watcher, const std::string& property, const std::string& text) {
  // The click has to come first: it puts the focus in the field that Ctrl+A and the text are meant
  // for.
  ClickAt(Reveal(watcher, property));
  Xdo({"key", "ctrl+a"});
  Xdo({"type", text});
  Xdo({"key", "Return"});
  std::this_thread::sleep_for(kSettle);
}

void Turn(Watcher& watcher, const std::string& property, const char* wheel) {
  std::vector<std::string> args = {"mousemove"};
  // The pointer must be over the property itself here, whereas Reveal keeps to the names' column
  // to scroll the list.
  for (const std::string& part : Centre(PlaceText(Reveal(watcher, property)))) args.push_back(part);
  args.insert(args.end(), {"click", wheel});
  Xdo(args);
  std::this_thread::sleep_for(kSettle);
}

void DragBy(const Place& control, int dx, int dy) {
  const int x = control.x + control.width / 2, y = control.y + control.height / 2;
  Xdo({"mousemove", std::to_string(x), std::to_string(y)});
  Xdo({"mousedown", "1"});
  for (int step = 1; step <= kDragSteps; ++step) {
    // Multiplying before dividing makes the last step land exactly: dx = 20 goes 3, 6, 10, 13, 16,
    // 20, while dividing first would stop at 18.
    Xdo({"mousemove", std::to_string(x + dx * step / kDragSteps),
         std::to_string(y + dy * step / kDragSteps)});
  }
  Xdo({"mouseup", "1"});
  std::this_thread::sleep_for(kSettle);
}

// Looks every 100 ms, up to 50 times, so it waits for about five seconds at most.
std::string DesignOnce(Watcher& watcher, const std::function<bool(const std::string&)>& ok) {
  for (int i = 0; i < 50; ++i) {
    const std::string design = watcher.Latest("design");
    if (ok(design)) return design;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return "";
}

std::string Pixels(const Place& place, const std::string& scratchFile) {
  // The "rgb:" form has no header, just three bytes a pixel at this depth: a place of 10 by 4
  // gives 120 bytes.
  Run({"import", "-window", "root", "-crop",
       std::to_string(place.width) + "x" + std::to_string(place.height) + "+" +
           std::to_string(place.x) + "+" + std::to_string(place.y),
       "-depth", "8", "rgb:" + scratchFile});
  return dizez_test::ReadFile(scratchFile);
}

void Screenshot(const std::string& design, const std::string& name) {
  const char* folder = std::getenv("DIZEZ_SCREENSHOTS");
  // A variable that is set but empty counts as not set.
  if (folder == nullptr || *folder == '\0') return;
  const Place window = PlaceOf(Field(design, "window"));
  Run({"import", "-window", "root", "-crop",
       std::to_string(window.width) + "x" + std::to_string(window.height) + "+" +
           std::to_string(window.x) + "+" + std::to_string(window.y),
       "+repage", std::string(folder) + "/" + name + ".png"});
}

}  // namespace face_test
