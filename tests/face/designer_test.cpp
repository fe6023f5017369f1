// Working in the design-time window under a private X server, by keys and
// clicks: the toolbox places a control and Delete removes the selected
// one; controls stand at their Left and Top with the selected one marked,
// move by dragging and by their properties; the chooser follows a rename;
// a name a form cannot keep is refused in the error colour, confirmations
// are not in it; the title marks unsaved changes and closing asks Save,
// Discard or Cancel; the window fits 1024x600 with its list scrolled; the
// About box stands centred over the window; saving keeps the form's
// comments. With DIZEZ_SCREENSHOTS set, each case leaves its picture there.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string_view>
#include <thread>

#include "design_driver.h"
#include "design_session.h"
#include "desktop.h"
#include "form_host.h"
#include "support/scratch.h"

namespace {

using namespace face_test;

constexpr auto kSettle = std::chrono::milliseconds(300);
constexpr int kTwipsPerPixel = 15;
constexpr char kErrorColour[] = "#b00000";
constexpr char kForm[] =
    "' orders.frm: the orders form\n"
    "Begin DIzez Err\n"
    "   ErrorLogName    =   \"orders.log\"   ' where the log goes\n"
    "   Left            =   1500\n"
    "   Top             =   750\n"
    "End\n";

// A window title as xdotool's pattern for exactly it.
std::string Pattern(const std::string& title) {
  std::string pattern;
  for (char c : title) {
    if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) pattern += '\\';
    pattern += c;
  }
  return pattern;
}

// One design window on a form file of its own, run on this thread while
// the test's keys and clicks come from another.
class WindowDesignerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    face_ = StartDesktop(&why);
    if (!face_) GTEST_SKIP() << why;
    file_ = dir_.Path("orders.frm");
    Open();
  }

  // The form file afresh, on a host of its own.
  void Open() {
    dizez_test::WriteFile(file_, kForm);
    session_.reset();
    host_.reset();
    dizez::HostOptions options;
    options.mode = dizez::Mode::Design;
    host_ = std::make_unique<dizez::Host>(options);
    host_->Use(dizez::LoadLibrary("RAZIZ100"));
    form_ = &host_->CreateForm("Form1");
    dizez::tool::FormSource source;
    source.LoadFile(*form_, file_);
    win::ui::SetFace(face_);
    session_ = std::make_unique<dizez::tool::FormDesignSession>(*form_, file_, std::move(source));
  }

  // Runs the window with work as its user; the window's first description.
  void Run(const std::function<int(const std::string&)>& answer,
           const std::function<void(Watcher&, const std::string&)>& work) {
    Watcher watcher(face_, answer);
    watcher.Meanwhile([&] {
      const std::string design = watcher.WaitKind("design", 1);
      ASSERT_FALSE(design.empty());
      std::this_thread::sleep_for(kSettle);
      window_ = WindowNamed(Pattern(session_->Title()));
      ASSERT_NE(window_, 0u);
      ASSERT_TRUE(Xdo({"windowfocus", "--sync", std::to_string(window_)}));
      work(watcher, design);
    });
    face_->RunDesign(*session_);
    watcher.Join();
  }

  void Key(const std::string& key) {
    Xdo({"windowfocus", "--sync", std::to_string(window_)});
    Xdo({"key", key});
    std::this_thread::sleep_for(kSettle);
  }

  std::shared_ptr<win::ui::WindowFace> face_;
  dizez_test::TempDir dir_;
  std::string file_;
  std::unique_ptr<dizez::Host> host_;
  dizez::Form* form_ = nullptr;
  std::unique_ptr<dizez::tool::FormDesignSession> session_;
  unsigned long window_ = 0;
};

// Whether the sizing handles stand at the corners of a control's place:
// the pixels just outside its top left and bottom right corners are black.
bool Marked(const Place& control, const std::string& scratch) {
  const std::string black(3 * 3 * 3, '\0');
  return Pixels({control.x - 4, control.y - 4, 3, 3}, scratch) == black &&
         Pixels({control.x + control.width + 1, control.y + control.height + 1, 3, 3}, scratch) ==
             black;
}

TEST_F(WindowDesignerTest, TheToolboxPlacesDragMovesDeleteRemovesAndTheChooserFollows) {
  Run(nullptr, [&](Watcher& watcher, const std::string& first) {
    const std::string scratch = dir_.Path("pixels.rgb");
    EXPECT_EQ(ControlNames(first), std::vector<std::string>{"Err"});
    const Place form = PlaceOf(Field(first, "form"));
    const Place err = ControlPlace(first, "Err");
    EXPECT_EQ(err.x - form.x, 1500 / kTwipsPerPixel) << "at its Left";
    EXPECT_EQ(err.y - form.y, 750 / kTwipsPerPixel) << "at its Top";
    EXPECT_TRUE(Marked(err, scratch)) << "the only control is selected";

    // The toolbox places a DIzez1, which is then the one selected.
    ClickAt(PlaceOf(Field(first, "toolbox")));
    std::string design = DesignOnce(watcher, [](const std::string& d) {
      return ControlNames(d).size() == 2 && Field(d, "selected") == "DIzez1";
    });
    ASSERT_FALSE(design.empty()) << watcher.Latest("design");
    EXPECT_EQ(Field(design, "chooser"), "DIzez1");
    EXPECT_EQ(Field(design, "title"), "*Form1 - " + file_);
    EXPECT_TRUE(Marked(ControlPlace(design, "DIzez1"), scratch));
    EXPECT_FALSE(Marked(ControlPlace(design, "Err"), scratch));
    Screenshot(design, "design-toolbox");

    // Err dragged 60 right and 30 down: its Left and Top follow.
    DragBy(ControlPlace(design, "Err"), 60, 30);
    design = DesignOnce(watcher, [](const std::string& d) {
      return Field(d, "selected") == "Err" && PropertyValue(d, "Left") == "2400";
    });
    ASSERT_FALSE(design.empty()) << watcher.Latest("design");
    EXPECT_EQ(PropertyValue(design, "Top"), "1200");
    EXPECT_EQ(ControlPlace(design, "Err").x - form.x, 160);
    EXPECT_TRUE(Marked(ControlPlace(design, "Err"), scratch));
    Screenshot(design, "design-dragged");

    // Top typed: the control moves there.
    TypeInto(watcher, "Top", "300");
    design = DesignOnce(watcher, [&](const std::string& d) {
      return ControlPlace(d, "Err").y - form.y == 20;
    });
    EXPECT_FALSE(design.empty()) << watcher.Latest("design");

    // DIzez1 chosen by a click and removed by Delete; Err is chosen then.
    ClickAt(ControlPlace(watcher.Latest("design"), "DIzez1"));
    Key("Delete");
    design = DesignOnce(watcher, [](const std::string& d) { return ControlNames(d).size() == 1; });
    ASSERT_FALSE(design.empty()) << watcher.Latest("design");
    EXPECT_EQ(Field(design, "selected"), "Err");

    // A rename: the chooser and the form follow.
    TypeInto(watcher, "Name", "Orders");
    design = DesignOnce(watcher, [](const std::string& d) {
      return Field(d, "chooser") == "Orders" && ControlNames(d) == std::vector<std::string>{"Orders"};
    });
    EXPECT_FALSE(design.empty()) << watcher.Latest("design");
    EXPECT_EQ(Field(design, "selected"), "Orders");
    EXPECT_NE(Field(design, "status").rfind(kErrorColour, 0), 0u) << "a confirmation";

    // A name a form cannot keep: refused, in the error colour.
    TypeInto(watcher, "Name", "Err Main");
    design = DesignOnce(watcher, [](const std::string& d) {
      return Field(d, "status").find("is not a control name") != std::string::npos;
    });
    ASSERT_FALSE(design.empty()) << watcher.Latest("design");
    EXPECT_EQ(Field(design, "status"),
              std::string(kErrorColour) + " \"Err Main\" is not a control name: a name is a "
                                          "letter followed by letters, digits, _ or .");
    EXPECT_EQ(PropertyValue(design, "Name"), "Orders") << "put back";
    Screenshot(design, "design-refused-name");
    Key("ctrl+s");
    Key("ctrl+w");
  });
  EXPECT_EQ(dizez_test::ReadFile(file_),
            "' orders.frm: the orders form\n"
            "Begin DIzez Orders\n"
            "   ErrorLogName    =   \"orders.log\"   ' where the log goes\n"
            "   Left            =   2400\n"
            "   Top             =   300\n"
            "End\n");
}

// Ctrl+W and the close button ask before changes are lost: Cancel keeps the
// window, Discard leaves the file as it was, Save writes it.
TEST_F(WindowDesignerTest, ClosingWithChangesAsksSaveDiscardOrCancel) {
  struct Case {
    const char* name;
    bool closeButton;  // else Ctrl+W
    int answer;        // the question's button, by its code
    bool saved;
  };
  const Case cases[] = {{"CancelThenDiscard", false, win::IDNO, false},
                        {"CloseButtonThenSave", true, win::IDYES, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    int questions = 0;
    std::string question;
    Run(nullptr, [&](Watcher& watcher, const std::string&) {
      TypeInto(watcher, "ErrorLogName", "other.log");
      const std::string design = DesignOnce(watcher, [](const std::string& d) {
        return Field(d, "title").rfind("*", 0) == 0;
      });
      ASSERT_FALSE(design.empty()) << watcher.Latest("design");
      const auto ask = [&] {
        if (c.closeButton) {
          AskToClose(window_);
        } else {
          Key("ctrl+w");
        }
        question = watcher.WaitKind("box", ++questions);
      };
      ask();
      ASSERT_FALSE(question.empty());
      EXPECT_EQ(Field(question, "title"), "Save changes?");
      EXPECT_EQ(Fields(question, "button").size(), 3u);
      if (questions == 1) Screenshot(design, "design-close-question");
      // Esc is Cancel: the window stays, with its changes.
      Xdo({"key", "Escape"});
      EXPECT_TRUE(WindowGone("Save changes\\?"));
      EXPECT_NE(WindowNamed(Pattern(session_->Title())), 0u);
      ask();
      for (const std::string& button : Fields(question, "button")) {
        if (button.rfind(std::to_string(c.answer) + " ", 0) == 0) {
          std::istringstream in(button);
          std::string code, label, x, y, w, h;
          in >> code >> label >> x >> y >> w >> h;
          ClickAt(PlaceOf(x + " " + y + " " + w + " " + h));
        }
      }
    });
    EXPECT_EQ(questions, 2);
    const std::string text = dizez_test::ReadFile(file_);
    EXPECT_EQ(text.find("other.log") != std::string::npos, c.saved) << text;
    EXPECT_EQ(text.rfind("' orders.frm: the orders form\n", 0), 0u) << text;
  }
}

// At 1024x600 the whole window is on the screen: its property list scrolls
// to the last property, whose choice is turned and saved.
TEST_F(WindowDesignerTest, TheWindowFitsASmallScreenAndItsListScrolls) {
  std::string about;
  Place window;
  Run([](const std::string& shown) { return Field(shown, "kind") == "dialog" ? win::IDOK : 0; },
      [&](Watcher& watcher, const std::string& first) {
        window = PlaceOf(Field(first, "window"));
        EXPECT_LE(window.width, 1024);
        EXPECT_LE(window.height, 560) << "capacity for the desktop's title bar and panel";
        const Place save = PlaceOf(Field(first, "save"));
        EXPECT_LE(save.y + save.height, window.y + window.height);
        const Place last = Reveal(watcher, "DeveloperMode");
        ASSERT_GT(last.width, 0) << "scrolled into view";
        EXPECT_LE(last.y + last.height, window.y + window.height);
        Turn(watcher, "DeveloperMode", "4");
        const std::string design = DesignOnce(watcher, [](const std::string& d) {
          return PropertyValue(d, "DeveloperMode") == "True";
        });
        ASSERT_FALSE(design.empty()) << watcher.Latest("design");
        Screenshot(design, "design-scrolled");
        // The About box, centred over the window.
        ClickAt(Reveal(watcher, "About..."));
        about = watcher.WaitKind("dialog", 1);
        Key("ctrl+s");
        Key("ctrl+w");
      });
  EXPECT_NE(dizez_test::ReadFile(file_).find("   DeveloperMode   =   -1\n"), std::string::npos)
      << dizez_test::ReadFile(file_);
  ASSERT_FALSE(about.empty());
  const Place client = PlaceOf(Field(about, "client"));
  constexpr int kTolerance = 12;  // the dialog's frame
  EXPECT_NEAR(client.x + client.width / 2, window.x + window.width / 2, kTolerance) << about;
  EXPECT_NEAR(client.y + client.height / 2, window.y + window.height / 2, kTolerance) << about;
}

}  // namespace
