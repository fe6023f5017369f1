// The dialog drawn as text: the grid from dialog units, the caption, the
// items at their places.
#include <gtest/gtest.h>

#include <string>

#include "test_dialog.h"
#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace {

using namespace win;

// One column stands for 4 horizontal dialog units and one row for 8 vertical ones, so 80 by 48
// gives 20 columns and 6 rows inside the border. The icon at 60, 16 lands in column 15 of row 2,
// counting from 0. "Centred" leaves 13 of 20 columns spare: 6 go to its left and 7 to its right.
TEST(DialogTextTest, DrawsCaptionTextsIconAndButtonsAtTheirPlaces) {
  const DialogItem items[] = {
      {DialogItemKind::StaticCenter, -1, 0, 0, 80, 8, "Centred", 0},
      {DialogItemKind::StaticLeft, -1, 8, 16, 40, 8, "Left", 0},
      {DialogItemKind::Icon, -1, 60, 16, 18, 20, nullptr, 102},
      {DialogItemKind::DefPushButton, 1, 8, 32, 32, 8, "OK", 0},
      {DialogItemKind::PushButton, 2, 40, 32, 40, 8, "&Cancel", 0},
  };
  const DialogTemplate dialog{WS_POPUP | WS_CAPTION | WS_SYSMENU,
                              0,
                              0,
                              80,
                              48,
                              "Hello",
                              "MS Sans Serif",
                              8,
                              items,
                              std::size(items)};
  EXPECT_EQ(ui::RenderDialog(dialog),
            "+--------------------+\n"
            "| Hello           [x]|\n"
            "+--------------------+\n"
            "|      Centred       |\n"
            "|                    |\n"
            "|  Left         [*]  |\n"
            "|                    |\n"
            "|  [> OK <][ Cancel ]|\n"
            "|                    |\n"
            "+--------------------+\n");
}

// The client area is 15 columns by 6 rows. The first text is 28 by 16 units, or 7 columns by 2
// rows: "one two" fits exactly, "three" takes the second row, and the rest is dropped. A y of 4 is
// half a row and is drawn in row 1. The last text starts in column 10, so only 5 characters fit,
// despite its width of 400. The caption is cut to 13 characters, and without WS_SYSMENU there is
// no close box.
TEST(DialogTextTest, FramesBoxTextsWrapAndNothingLeavesTheClientArea) {
  const DialogItem items[] = {
      {DialogItemKind::StaticLeft, -1, 8, 12, 28, 16, "one two three four five", 0},
      {DialogItemKind::BlackFrame, -1, 4, 4, 40, 28, nullptr, 0},
      {DialogItemKind::StaticLeft, -1, 40, 40, 400, 8, "cut at the edge of the dialog", 0},
  };
  const DialogTemplate dialog{
      WS_POPUP | WS_CAPTION, 0, 0, 60, 48, "A caption too long to fit", "MS Sans Serif", 8, items,
      std::size(items)};
  EXPECT_EQ(ui::RenderDialog(dialog),
            "+---------------+\n"
            "| A caption too |\n"
            "+---------------+\n"
            "|               |\n"
            "| +---------+   |\n"
            "| |one two  |   |\n"
            "| |three    |   |\n"
            "| +---------+   |\n"
            "|          cut a|\n"
            "+---------------+\n");
}

// Looks for fragments only, so moving an item in the shared template does not break this test,
// while losing one does.
TEST(DialogTextTest, TheTestTemplateShowsEveryItem) {
  const std::string text = ui::RenderDialog(wintest::kTestDialog);
  for (const char* part :
       {"Testing", "[x]", "Test Dialog", "Version 1.0", "[*]", "[> OK <]", "[ Cancel ]"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
  }
  EXPECT_EQ(text.find("&"), std::string::npos) << "mnemonic marks are not drawn";
}

}  // namespace
