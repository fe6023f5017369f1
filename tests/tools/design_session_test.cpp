// What the design-time window shows and changes, without a display: the
// property list's kinds and values, the host's refusals in its own words,
// names a form could not keep, the toolbox image a display asks for,
// controls placed, moved and removed, the mark of unsaved changes, and
// saving over the form read as `properties --save` does.
#include "design_session.h"

#include <gtest/gtest.h>

#include "form_host.h"
#include "tool_support.h"

namespace {

using namespace dizez_tool_test;
using win::ui::DesignProperty;

// Each test gets a fresh design-mode host with the RAZIZ100 library in use and a form, Form1, that
// already holds one control named DIzez1. A test wraps a FormDesignSession around that form, or
// around a second form it loads from a file, then drives it by name and text as a properties
// window would.
class DesignSessionTest : public ::testing::Test {
 protected:
  DesignSessionTest() : host_(DesignMode()) {
    host_.Use(dizez::LoadLibrary("RAZIZ100"));
    form_ = &host_.CreateForm("Form1");
    form_->AddControl("DIzez");
  }
  // Static because it runs in the constructor's initializer list to build host_, before any member
  // exists.
  static dizez::HostOptions DesignMode() {
    dizez::HostOptions options;
    options.mode = dizez::Mode::Design;
    return options;
  }
  // The result points into the list passed in, so it is good only as long as that list lives; null
  // means the property is not listed.
  const DesignProperty* Listed(const std::vector<DesignProperty>& list, const std::string& name) {
    for (const DesignProperty& property : list) {
      if (property.name == name) return &property;
    }
    return nullptr;
  }

  dizez::Host host_;
  dizez::Form* form_ = nullptr;
};

TEST_F(DesignSessionTest, ListsTextsChoicesAndThePopupWithTheirValues) {
  // With an empty file name the session counts as a new form, which the title shows in place of a
  // path.
  dizez::tool::FormDesignSession session(*form_, "");
  EXPECT_EQ(session.Title(), "Form1 - new form");
  const std::vector<DesignProperty> list = session.Properties("DIzez1");
  struct Case {
    const char* name;
    DesignProperty::Kind kind;
    bool popup;
    const char* value;
    std::vector<std::string> choices;
  };
  // The popup row gives no expected value, so only its kind, popup flag and empty choices are
  // checked. A row of kind Text must have no choices.
  const Case cases[] = {
      {"Name", DesignProperty::Kind::Text, false, "DIzez1", {}},
      {"Left", DesignProperty::Kind::Text, false, "0", {}},
      {"ErrorLogName", DesignProperty::Kind::Text, false, "", {}},
      {"LogEnabled", DesignProperty::Kind::Choice, false, "False", {"True", "False"}},
      {"LogFormat",
       DesignProperty::Kind::Choice,
       false,
       "0 - Text",
       {"0 - Text", "1 - Comma Delimited"}},
      {"About...", DesignProperty::Kind::Text, true, nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DesignProperty* property = Listed(list, c.name);
    // An assertion that ends the test, since the checks below dereference the pointer.
    ASSERT_NE(property, nullptr);
    EXPECT_EQ(property->kind, c.kind);
    EXPECT_EQ(property->popup, c.popup);
    if (c.value != nullptr) {
      EXPECT_EQ(property->value, c.value);
    }
    EXPECT_EQ(property->choices, c.choices);
  }
  // Run-time properties are not in a properties window's list.
  EXPECT_EQ(Listed(list, "ErrorNumber"), nullptr);
  EXPECT_EQ(Listed(list, "ErrorResult"), nullptr);
}

TEST_F(DesignSessionTest, SetsFromTheTextsItShowsAndRefusesWithTheHostsReason) {
  dizez::tool::FormDesignSession session(*form_, "");
  struct Case {
    const char* name;
    const char* value;
    const char* refused;  // null: taken; else the reason, whole
    const char* shown;    // the value listed afterwards
  };
  // The rows run in order on one session and build on each other: the refused Left expects 1500
  // because the row before set it, and the refused LogFormat expects the choice taken earlier. A
  // refusal must leave the old value standing.
  const Case cases[] = {
      {"ErrorLogName", "orders.log", nullptr, "orders.log"},
      {"LogEnabled", "True", nullptr, "True"},
      {"LogFormat", "1 - Comma Delimited", nullptr, "1 - Comma Delimited"},
      {"Left", "1500", nullptr, "1500"},
      {"Left", "99999999999", "DIzez1.Left = 99999999999 is out of range -2147483648 to 2147483647",
       "1500"},
      {"LogFormat", "7", "DIzez1.LogFormat = 7 is out of range 0 to 1", "1 - Comma Delimited"},
      {"Top", "north", "Top takes an integer", "0"},
      {"Name", "Err Main",
       "\"Err Main\" is not a control name: a name is a letter followed by letters, digits, _ "
       "or .",
       "DIzez1"},
      {"Name", "a\"b", "\"a\"b\" is not a control name: a name is a letter followed by letters, "
       "digits, _ or .", "DIzez1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.value);
    // An empty string means the value was taken, so a null in the table is compared as "".
    EXPECT_EQ(session.SetProperty("DIzez1", c.name, c.value), c.refused ? c.refused : "");
    // The temporary list lives until the comparison is done, which keeps the pointer from Listed
    // valid here.
    EXPECT_EQ(Listed(session.Properties("DIzez1"), c.name)->value, c.shown);
  }
  EXPECT_EQ(session.Controls().front().left, 100) << "1500 twips, 15 to the pixel";
  EXPECT_NE(session.SetProperty("Nobody", "Left", "1"), "");

  TempDir dir;
  const std::string file = dir.Path("saved.frm");
  // The session began without a file; a successful save gives it the file's name and changes the
  // title to match.
  EXPECT_EQ(session.Save(file), "");
  EXPECT_EQ(session.FileName(), file);
  EXPECT_EQ(session.Title(), "Form1 - " + file);
  // No source text was read for this form, so the file must equal the form formatted afresh. The
  // next check makes sure that text really holds a property set above.
  EXPECT_EQ(ReadFile(file), dizez::tool::FormatForm(dizez::tool::SaveForm(*form_)));
  EXPECT_NE(ReadFile(file).find("LogFormat"), std::string::npos);
  EXPECT_NE(session.Save(dir.Path("missing/saved.frm")), "") << "nothing written, a reason";
}

TEST_F(DesignSessionTest, PlacesMovesAndRemovesControlsAndMarksUnsavedChanges) {
  TempDir dir;
  const std::string file = dir.Path("orders.frm");
  const std::string text =
      "' the orders form\n"
      "Begin DIzez Err\n"
      "   ErrorLogName = \"orders.log\"   ' kept\n"
      "End\n";
  // The comments in this text are no part of any property, so they can survive a save only if the
  // session works from the source it was given.
  WriteFile(file, text);
  dizez::tool::FormSource source;
  dizez::Form& form = host_.CreateForm("Form2");
  source.LoadFile(form, file);
  // The source is loaded first and then moved into the session, so the local variable must not be
  // used after this.
  dizez::tool::FormDesignSession session(form, file, std::move(source));
  EXPECT_FALSE(session.Modified());
  EXPECT_EQ(session.Title(), "Form2 - " + file);
  EXPECT_EQ(session.Save(file), "");
  EXPECT_EQ(ReadFile(file), text) << "saved unchanged, byte for byte";

  // A value set and set back is no change.
  EXPECT_EQ(session.SetProperty("Err", "LogEnabled", "True"), "");
  EXPECT_TRUE(session.Modified());
  EXPECT_EQ(session.Title(), "*Form2 - " + file);
  EXPECT_EQ(session.SetProperty("Err", "LogEnabled", "False"), "");
  // Modified follows the values, not the number of sets: False to True and back to False leaves
  // nothing to save, and the star goes from the title.
  EXPECT_FALSE(session.Modified());

  std::string placed;
  EXPECT_EQ(session.AddControl(20, 40, &placed), "");
  // The name is free because Form2 holds only Err; the DIzez1 of the fixture is on Form1.
  EXPECT_EQ(placed, "DIzez1");
  EXPECT_TRUE(session.Modified());
  EXPECT_EQ(session.MoveControl("Err", 10, 30), "");
  // Moves are given in pixels and checked in twips: 200000000 times 15 is 3000000000, past the
  // 32-bit limit. The left of 0 would be in range, yet Err stays at 10, 30 below, so a refused
  // move changes neither coordinate.
  EXPECT_EQ(session.MoveControl("Err", 0, 200000000),
            "Err.Top = 3000000000 is out of range -2147483648 to 2147483647");
  const std::vector<win::ui::DesignControl> controls = session.Controls();
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0].name, "Err");
  EXPECT_EQ(controls[0].left, 10);
  EXPECT_EQ(controls[0].top, 30);
  EXPECT_EQ(controls[1].name, "DIzez1");
  EXPECT_EQ(controls[1].left, 20);
  EXPECT_EQ(controls[1].top, 40);
  EXPECT_NE(session.ToolboxBitmap("", win::ui::kToolboxPlaced), nullptr);
  EXPECT_EQ(session.ToolboxClass(), "DIzez");

  EXPECT_EQ(session.Save(file), "");
  EXPECT_FALSE(session.Modified());
  const std::string saved = ReadFile(file);
  // Searching backwards from position 0 can match only at the start, so this tests a prefix and
  // leaves the new control's own lines open. Err moved to 10, 30 pixels, hence 150 and 450 twips,
  // added after its existing lines with both comments kept.
  EXPECT_EQ(saved.rfind("' the orders form\nBegin DIzez Err\n"
                        "   ErrorLogName = \"orders.log\"   ' kept\n"
                        "   Left         = 150\n"
                        "   Top          = 450\n"
                        "End\n\nBegin DIzez DIzez1\n",
                        0),
            0u)
      << saved;

  // Removed and renamed, saved over the text saved before.
  EXPECT_EQ(session.RemoveControl("DIzez1"), "");
  EXPECT_TRUE(session.Modified());
  // The control is already gone, so a second removal must return a reason.
  EXPECT_NE(session.RemoveControl("DIzez1"), "");
  EXPECT_EQ(session.SetProperty("Err", "Name", "Orders"), "");
  EXPECT_EQ(session.Save(file), "");
  // Compared whole: the block of DIzez1 and the blank line before it are gone, and the rename
  // touches only the Begin line of Err.
  EXPECT_EQ(ReadFile(file),
            "' the orders form\nBegin DIzez Orders\n"
            "   ErrorLogName = \"orders.log\"   ' kept\n"
            "   Left         = 150\n"
            "   Top          = 450\n"
            "End\n");
}

// A form with no control yet still has a toolbox to place one from.
TEST_F(DesignSessionTest, AnEmptyFormHasAToolbox) {
  TempDir dir;
  const std::string file = dir.Path("empty.frm");
  WriteFile(file, "' nothing here yet\n");
  dizez::tool::FormSource source;
  dizez::Form& form = host_.CreateForm("Form2");
  source.LoadFile(form, file);
  dizez::tool::FormDesignSession session(form, file, std::move(source));
  EXPECT_TRUE(session.Controls().empty());
  EXPECT_FALSE(session.Modified());
  // No control can be named on an empty form, so the toolbox is asked for with an empty name.
  ASSERT_NE(session.ToolboxBitmap("", win::ui::kToolboxPlaced), nullptr);
  EXPECT_EQ(session.ToolboxBitmap("", win::ui::kToolboxPlaced)->id, 8000);
  std::string placed;
  EXPECT_EQ(session.AddControl(8, 8, &placed), "");
  EXPECT_EQ(placed, "DIzez1");
  EXPECT_EQ(session.Save(file), "");
  // The new block follows the comment after one blank line. The prefix stops before the padding
  // and value of Left.
  EXPECT_EQ(ReadFile(file).rfind("' nothing here yet\n\nBegin DIzez DIzez1\n   Left ", 0), 0u)
      << ReadFile(file);
}

TEST_F(DesignSessionTest, TheToolboxImageIsTheOneTheDisplayAsksFor) {
  dizez::tool::FormDesignSession session(*form_, "");
  struct Case {
    int depth, lines;
    bool pressed;
    int offset;
  };
  // One bit of depth or 350 lines decides the image whether or not the button is pressed. The last
  // row sets the boundary: at 351 lines the pressed state counts again.
  const Case cases[] = {
      {24, 768, false, win::ui::kToolboxPlaced},
      {24, 768, true, win::ui::kToolboxPressed},
      {1, 768, false, win::ui::kToolboxMonochrome},
      {1, 768, true, win::ui::kToolboxMonochrome},
      {8, 350, false, win::ui::kToolboxLowResolution},
      {8, 350, true, win::ui::kToolboxLowResolution},
      {8, 351, true, win::ui::kToolboxPressed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.depth) + " bits, " + std::to_string(c.lines) + " lines");
    EXPECT_EQ(win::ui::ToolboxVariant(c.depth, c.lines, c.pressed), c.offset);
  }
  // The module has each of them, as bitmaps 8000, 8001, 8003 and 8006.
  for (int offset : {win::ui::kToolboxPlaced, win::ui::kToolboxPressed, win::ui::kToolboxMonochrome,
                     win::ui::kToolboxLowResolution}) {
    const win::Resource* bitmap = session.ToolboxBitmap("DIzez1", offset);
    ASSERT_NE(bitmap, nullptr) << offset;
    EXPECT_EQ(bitmap->id, 8000 + offset);
    // The size is checked before two bytes are read from the data.
    ASSERT_GT(bitmap->size, 2u);
    // BM is the signature that opens a bitmap file, so the data starts with the file header.
    EXPECT_EQ(std::string(static_cast<const char*>(bitmap->data), 2), "BM");
  }
  // There is no bitmap 8002, and an offset without an image gives null, not a neighbouring one.
  EXPECT_EQ(session.ToolboxBitmap("DIzez1", 2), nullptr);
}

}  // namespace
