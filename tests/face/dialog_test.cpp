// Dialogs from templates as windows under a private X server: the About box
// of the control module laid out by its dialog units and its font's base
// units, and the messages that keys, clicks and closing send.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>

#include "desktop.h"
#include "dizez/host.h"

namespace {

using namespace face_test;

constexpr char kAboutTemplate[] = "ABOUTDLG";
constexpr char kAboutTitle[] = "About VB Trapwise Custom Control";
// Differs from IDOK (1) and IDCANCEL (2), so the dialog's result alone tells closing from either
// button.
constexpr int kClosed = 100;  // what the recording procedure ends with on WM_CLOSE
// Pause between a window being shown and the input sent to it; a key that comes while the window
// is still settling may be lost.
constexpr auto kSettle = std::chrono::milliseconds(300);

class WindowDialogTest : public ::testing::Test {
 protected:
  // A skip returns from here with library_ still null and keeps the test body from running, so the
  // tests can use both members unchecked.
  void SetUp() override {
    std::string why;
    face_ = StartDesktop(&why);
    if (!face_) GTEST_SKIP() << why;
    library_ = dizez::LoadLibrary("RAZIZ100");
    win::ui::SetFace(face_);
  }
  // Runs after a skipped SetUp too, when no face was set.
  void TearDown() override { win::ui::SetFace(nullptr); }

  const win::DialogTemplate& About() const {
    const win::Resource* resource =
        win::FindResource(library_->Instance(), win::ResourceType::Dialog, kAboutTemplate);
    return *static_cast<const win::DialogTemplate*>(resource->data);
  }

  std::shared_ptr<win::ui::WindowFace> face_;
  std::shared_ptr<dizez::Library> library_;
};

struct Place {
  int x = 0, y = 0, width = 0, height = 0;
};
// Leaves the stream just after the fourth number, so that the caller can read the rest of the line
// as the item's text.
Place PlaceIn(std::istringstream& in) {
  Place place;
  in >> place.x >> place.y >> place.width >> place.height;
  return place;
}

// Dialog units to pixels, rounded to the nearest with halves up: 7 units at a base of 6 with 4
// units per base give (42 + 2) / 4 = 11 for an exact 10.5. Widths count 4 units to the horizontal
// base, heights 8 to the vertical one.
int Scaled(int units, int base, int unitsPerBase) {
  return (units * base + unitsPerBase / 2) / unitsPerBase;
}

TEST_F(WindowDialogTest, TheAboutBoxItemsStandWhereTheirDialogUnitsPutThem) {
  dizez::HostOptions options;
  options.mode = dizez::Mode::Design;
  dizez::Host host(options);
  host.Use(library_);
  dizez::Control& control = host.CreateForm("Form1").AddControl("DIzez");
  // Answers the box with IDOK as soon as it is shown, so that OpenPropertyPopup returns without
  // any key or click. It has to exist before the popup opens.
  Watcher watcher(face_, [](const std::string&) { return win::IDOK; });
  ASSERT_TRUE(control.OpenPropertyPopup("About..."));
  const std::string shown = watcher.Wait(1);
  ASSERT_EQ(Field(shown, "kind"), "dialog");
  EXPECT_EQ(Field(shown, "title"), kAboutTitle);
  // At the display's scale (GDK_SCALE; a second run of this test has 2).
  const char* scale = std::getenv("GDK_SCALE");
  EXPECT_EQ(Field(shown, "scale"), scale != nullptr ? scale : "1");

  std::istringstream baseLine(Field(shown, "base"));
  int baseX = 0, baseY = 0;
  baseLine >> baseX >> baseY;
  // An 8-point font on a 96-dot display: a few pixels wide, some more high.
  EXPECT_GE(baseX, 4);
  EXPECT_LE(baseX, 12);
  EXPECT_GE(baseY, 10);
  EXPECT_LE(baseY, 24);
  std::istringstream clientLine(Field(shown, "client"));
  const Place client = PlaceIn(clientLine);
  const win::DialogTemplate& about = About();
  EXPECT_EQ(client.width, Scaled(about.cx, baseX, 4));
  EXPECT_EQ(client.height, Scaled(about.cy, baseY, 8));

  const std::vector<std::string> items = Fields(shown, "item");
  // Stops the test on a mismatch, because the loop pairs items[i] with the template's item at the
  // same index.
  ASSERT_EQ(items.size(), about.itemCount);
  for (size_t i = 0; i < about.itemCount; ++i) {
    const win::DialogItem& item = about.items[i];
    SCOPED_TRACE(items[i]);
    // An item reads "kind id x y width height text"; getline keeps the space before the text,
    // which is why the expected texts below start with one.
    std::istringstream in(items[i]);
    std::string kind;
    int id = 0;
    in >> kind >> id;
    const Place place = PlaceIn(in);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(id, item.id);
    // Item places are given in the same coordinates as the client area, so its origin is taken off
    // before comparing with the template.
    EXPECT_EQ(place.x - client.x, Scaled(item.x, baseX, 4));
    EXPECT_EQ(place.y - client.y, Scaled(item.y, baseY, 8));
    if (item.kind == win::DialogItemKind::Icon) {
      // The module's 32 by 32 icon, at its own size.
      EXPECT_EQ(text, " " + std::to_string(item.iconId) + " 32x32");
    } else {
      EXPECT_EQ(place.width, Scaled(item.cx, baseX, 4));
      EXPECT_EQ(place.height, Scaled(item.cy, baseY, 8));
    }
    if (item.text != nullptr) {
      // Compares only the start, since the description may add a mark after the text, such as the
      // "(focus)" looked for below.
      EXPECT_EQ(text.substr(0, 1 + std::strlen(item.text)), std::string(" ") + item.text);
    }
  }
  EXPECT_NE(shown.find("item: defpushbutton 1 "), std::string::npos);
  EXPECT_NE(shown.find("OK (focus)"), std::string::npos) << shown;
}

// Records the dialog's commands and closing, and ends it with what it got.
std::vector<std::string> g_seen;
// Returns 1 for the two messages it handles and 0 for others. The value given to EndDialog becomes
// the result of DialogBoxParam, so each case can check both the message and the result.
win::INT_PTR RecordingProc(win::HWND dialog, win::UINT message, win::WPARAM wParam, win::LPARAM) {
  if (message == win::WM_COMMAND) {
    g_seen.push_back("command " + std::to_string(wParam));
    win::EndDialog(dialog, wParam);
    return 1;
  }
  if (message == win::WM_CLOSE) {
    g_seen.push_back("close");
    win::EndDialog(dialog, kClosed);
    return 1;
  }
  return 0;
}

TEST_F(WindowDialogTest, KeysClicksAndClosingSendTheDialogItsMessages) {
  struct Case {
    const char* name;
    std::function<void(const std::string&)> act;
    int result;
    const char* seen;
  };
  const auto key = [](const char* name) {
    // Captures name by value, because the returned function runs after this call has ended. The
    // focus is set first so that the key reaches the dialog.
    return [name](const std::string&) {
      ASSERT_TRUE(Xdo({"windowfocus", "--sync", std::to_string(WindowNamed(kAboutTitle))}));
      ASSERT_TRUE(Xdo({"key", name}));
    };
  };
  const Case cases[] = {
      {"enter", key("Return"), win::IDOK, "command 1"},
      {"escape", key("Escape"), win::IDCANCEL, "command 2"},
      {"click",
       [](const std::string& shown) {
         std::string ok;
         for (const std::string& item : Fields(shown, "item")) {
           // "defpushbutton" takes 13 characters and a space, so the search from 14 finds the
           // space after the id: "defpushbutton 1 10 20 50 14 OK" leaves "10 20 50 14 OK" for
           // Centre.
           if (item.rfind("defpushbutton", 0) == 0) ok = item.substr(item.find(' ', 14) + 1);
         }
         std::vector<std::string> args = {"mousemove"};
         for (const std::string& part : Centre(ok)) args.push_back(part);
         args.insert(args.end(), {"click", "1"});
         ASSERT_TRUE(Xdo(args));
       },
       win::IDOK, "command 1"},
      {"close", [](const std::string&) { AskToClose(WindowNamed(kAboutTitle)); }, kClosed, "close"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_seen.clear();
    // A new watcher for each case, so that Wait(1) means this case's window and not an earlier
    // one.
    Watcher watcher(face_);
    // Has to start before DialogBoxParam, which holds this thread until the dialog ends; the
    // worker waits for the window and then acts on it.
    watcher.Meanwhile([&] {
      const std::string shown = watcher.Wait(1);
      ASSERT_FALSE(shown.empty());
      std::this_thread::sleep_for(kSettle);
      c.act(shown);
    });
    const int result =
        win::DialogBoxParam(library_->Instance(), kAboutTemplate, 0, RecordingProc, 0);
    watcher.Join();
    EXPECT_EQ(result, c.result);
    // Compares the whole list, so a second message, such as a close following the command, fails
    // the case.
    EXPECT_EQ(g_seen, std::vector<std::string>{c.seen});
  }
}

TEST_F(WindowDialogTest, TheAboutBoxIgnoresEscapeAndEndsWithEnter) {
  dizez::HostOptions options;
  options.mode = dizez::Mode::Design;
  dizez::Host host(options);
  host.Use(library_);
  dizez::Control& control = host.CreateForm("Form1").AddControl("DIzez");
  Watcher watcher(face_);
  watcher.Meanwhile([&] {
    ASSERT_FALSE(watcher.Wait(1).empty());
    std::this_thread::sleep_for(kSettle);
    ASSERT_TRUE(Xdo({"windowfocus", "--sync", std::to_string(WindowNamed(kAboutTitle))}));
    ASSERT_TRUE(Xdo({"key", "Escape"}));
    // Gives Escape time to take effect; without the pause the check below could find a window that
    // was just about to close.
    std::this_thread::sleep_for(kSettle);
    // Still there: Escape sent IDCANCEL, which the About box does not handle.
    ASSERT_NE(WindowNamed(kAboutTitle), 0u);
    ASSERT_TRUE(Xdo({"key", "Return"}));
  });
  EXPECT_TRUE(control.OpenPropertyPopup("About..."));
  watcher.Join();
  // One window in all: neither key made the box appear again.
  EXPECT_EQ(watcher.Count(), 1u);
}

}  // namespace
