// The design-time window under a private X server: the form's control drawn
// from its toolbox image, the property list in its order, a text edited, a
// refused number put back, two choices turned, all saved to the form file,
// and the About box opened from its "..." button.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "design_session.h"
#include "design_driver.h"
#include "desktop.h"
#include "form_host.h"
#include "support/scratch.h"

namespace {

using namespace face_test;

constexpr auto kSettle = std::chrono::milliseconds(300);

// The name and place of each property line of a description.
struct Listed {
  std::string name;
  std::string kind;
  std::string place;
};
std::vector<Listed> PropertiesOf(const std::string& shown) {
  std::vector<Listed> listed;
  for (const std::string& line : Fields(shown, "property")) {
    std::istringstream in(line);
    Listed property;
    std::string x, y, w, h;
    in >> property.name >> property.kind >> x >> y >> w >> h;
    property.place = x + " " + y + " " + w + " " + h;
    listed.push_back(property);
  }
  return listed;
}


TEST(WindowDesignTest, EditsAPropertySavesTheFormAndOpensAbout) {
  std::string why;
  std::shared_ptr<win::ui::WindowFace> face = StartDesktop(&why);
  if (!face) GTEST_SKIP() << why;
  dizez_test::TempDir dir;
  const std::string formFile = dir.Path("orders.frm");
  dizez_test::WriteFile(formFile,
                        "Begin DIzez Err\n   ErrorLogName = \"old.log\"\n   Left = 1500\nEnd\n");

  dizez::HostOptions options;
  options.mode = dizez::Mode::Design;
  dizez::Host host(options);
  host.Use(dizez::LoadLibrary("RAZIZ100"));
  dizez::Form& form = host.CreateForm("Form1");
  dizez::tool::LoadFormFile(form, formFile);
  win::ui::SetFace(face);
  dizez::tool::FormDesignSession session(form, formFile);

  // The About box is answered by its OK button as soon as it shows.
  Watcher watcher(face, [](const std::string& shown) {
    return Field(shown, "kind") == "dialog" ? win::IDOK : 0;
  });
  std::string design;
  std::string placed, pressed, released;  // the control's picture, as RGB bytes
  watcher.Meanwhile([&] {
    design = watcher.Wait(1);
    ASSERT_FALSE(design.empty());
    std::this_thread::sleep_for(kSettle);
    const unsigned long window = WindowNamed(session.Title());
    ASSERT_NE(window, 0u);
    ASSERT_TRUE(Xdo({"windowfocus", "--sync", std::to_string(window)}));
    // The control's picture from the screen: placed, held down, let go.
    std::istringstream image(Field(design, "control"));
    std::string name, x, y, w, h;
    int offset = 0;
    image >> name >> offset >> x >> y >> w >> h;
    const auto picture = [&] {
      const std::string file = dir.Path("picture.rgb");
      face_test::Run(
          {"import", "-window", "root", "-crop", w + "x" + h + "+" + x + "+" + y, "rgb:" + file});
      return dizez_test::ReadFile(file);
    };
    std::vector<std::string> args = {"mousemove"};
    for (const std::string& part : Centre(x + " " + y + " " + w + " " + h)) args.push_back(part);
    ASSERT_TRUE(Xdo(args));
    placed = picture();
    ASSERT_TRUE(Xdo({"mousedown", "1"}));
    std::this_thread::sleep_for(kSettle);
    pressed = picture();
    ASSERT_TRUE(Xdo({"mouseup", "1"}));
    std::this_thread::sleep_for(kSettle);
    released = picture();
    // Texts are typed (a refused one is put back), choices turned with the
    // mouse wheel: LogFormat down to "1 - Comma Delimited", LogEnabled up
    // from False to True; each scrolled into view first.
    TypeInto(watcher, "ErrorLogName", "new.log");
    TypeInto(watcher, "Left", "99999999999");
    Turn(watcher, "LogFormat", "5");
    Turn(watcher, "LogEnabled", "4");
    ClickAt(Reveal(watcher, "About..."));
    ASSERT_FALSE(watcher.WaitKind("dialog", 1).empty());
    ASSERT_TRUE(WindowGone("About VB Trapwise Custom Control"));
    ASSERT_TRUE(Xdo({"windowfocus", "--sync", std::to_string(window)}));
    ASSERT_TRUE(Xdo({"key", "ctrl+s"}));
    ASSERT_TRUE(Xdo({"key", "ctrl+w"}));
  });
  face->RunDesign(session);
  watcher.Join();

  EXPECT_EQ(Field(design, "title"), "Form1 - " + formFile);
  // Left 1500 twips is 100 pixels into the form; the placed image, 8000.
  std::istringstream control(Field(design, "control"));
  std::string name;
  int variant = -1;
  control >> name >> variant;
  EXPECT_EQ(name, "Err");
  EXPECT_EQ(variant, win::ui::kToolboxPlaced);
  // The pressed picture (8001) while the mouse holds the control, then the
  // placed one (8000) again.
  ASSERT_FALSE(placed.empty());
  EXPECT_EQ(placed.size(), pressed.size());
  EXPECT_NE(placed, pressed);
  EXPECT_EQ(placed, released);
  std::vector<std::string> names;
  for (const Listed& property : PropertiesOf(design)) names.push_back(property.name);
  const std::vector<std::string> expected = {
      "Name",          "Index",          "Left",         "Top",           "Tag",
      "Enabled",       "ErrorTableName", "ErrorLogName", "ErrorBoxTitle", "ErrorMemoryEnabled",
      "About...",      "MessageLiteral", "LogEnabled",   "TableEnabled",  "LogFormat",
      "DisplayNumber", "DeveloperMode"};
  EXPECT_EQ(names, expected);
  const std::string about = watcher.WaitKind("dialog", 1);
  EXPECT_EQ(Field(about, "title"), "About VB Trapwise Custom Control");
  const std::string saved = dizez_test::ReadFile(formFile);
  // The value saved for a property, as written after its "=".
  const auto savedValue = [&](const std::string& name) {
    const size_t line = saved.find("   " + name + " ");
    if (line == std::string::npos) return std::string("(missing)");
    const std::string text = saved.substr(line, saved.find('\n', line) - line);
    const size_t value = text.find_first_not_of(' ', text.find('=') + 1);
    return value == std::string::npos ? std::string() : text.substr(value);
  };
  EXPECT_EQ(savedValue("ErrorLogName"), "\"new.log\"") << saved;
  EXPECT_EQ(savedValue("Left"), "1500") << saved;
  EXPECT_EQ(savedValue("LogFormat"), "1") << saved;
  EXPECT_EQ(savedValue("LogEnabled"), "-1") << saved;
}

}  // namespace
