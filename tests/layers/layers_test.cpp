// The layers of the house: the rules the build declares form no circle, the
// real tree keeps them, and the check finds each kind of broken include in a
// small tree made for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "layer_check.h"
#include "support/scratch.h"

namespace {

// Failures are raised with EXPECT, since gtest's ASSERT macros return void and cannot be used in a
// function that gives back a value. A bad rule text therefore marks the test failed but still
// hands the caller whatever ParseRules left in the map.
layers::Rules Parsed(const std::string& text) {
  layers::Rules rules;
  std::string error;
  EXPECT_TRUE(layers::ParseRules(text, &rules, &error)) << error;
  return rules;
}

TEST(LayersTest, TheBuildsRulesFormNoCircleAndTheTreeKeepsThem) {
  const layers::Rules rules = Parsed(dizez_test::ReadFile(DIZEZ_LAYER_RULES));
  // An empty map has no circle to find, so the circle check below would pass without having
  // checked anything.
  ASSERT_FALSE(rules.empty());
  // The count comes first because at() throws for a missing key; a build without this room then
  // fails the expectation instead of ending the test with an exception.
  EXPECT_TRUE(rules.count("record") != 0 && rules.at("record").empty())
      << "the record and model facts are the bottom room";
  EXPECT_TRUE(layers::FindCircle(rules).empty());
  const std::vector<std::string> broken = layers::CheckIncludes(DIZEZ_SOURCE_ROOT, rules);
  // One failure per line, so a single run lists every broken include.
  for (const std::string& line : broken) ADD_FAILURE() << line;
}

// The rooms' table of docs/ARCHITECTURE.md ("| `room` | holds | `lower`,
// `lower` |" or "nothing") names every room with the rooms the build lets
// it use.
TEST(LayersTest, TheArchitectureDocumentShowsTheBuildsRooms) {
  const layers::Rules rules = Parsed(dizez_test::ReadFile(DIZEZ_LAYER_RULES));
  std::istringstream doc(
      dizez_test::ReadFile(std::string(DIZEZ_SOURCE_ROOT) + "/docs/ARCHITECTURE.md"));
  layers::Rules shown;
  std::string line;
  while (std::getline(doc, line)) {
    // rfind with position 0 can match only at the start of the line, which makes it a prefix test.
    // Headings, prose and table rows whose first cell is not in backticks are passed over.
    if (line.rfind("| `", 0) != 0) continue;
    const size_t nameEnd = line.find('`', 3);
    // The row's closing bar has no space after it, so the last " | " is the one before the final
    // cell. For "| `mid` | holds | `low` |" nameEnd is 6 and lastCell 15: the room is "mid" and
    // the cell "`low` |".
    const size_t lastCell = line.rfind(" | ");
    ASSERT_NE(nameEnd, std::string::npos) << line;
    // Indexing creates the entry even if no lower room follows, so a bottom room appears with an
    // empty list, as it does in the parsed rules. Two rows for the same room would add to one
    // list.
    std::vector<std::string>& uses = shown[line.substr(3, nameEnd - 3)];
    const std::string cell = line.substr(lastCell + 3);
    size_t open = cell.find('`');
    // Backticks are taken in pairs: in "`low`, `mid` |" the first pair gives "low", and the search
    // goes on past its closing mark to "mid". An opening mark without a partner fails the test.
    while (open != std::string::npos) {
      const size_t close = cell.find('`', open + 1);
      ASSERT_NE(close, std::string::npos) << line;
      uses.push_back(cell.substr(open + 1, close - open - 1));
      open = cell.find('`', close + 1);
    }
    // Without this, a cell naming its rooms without backticks would pass for one that names none.
    if (uses.empty()) {
      EXPECT_EQ(cell, "nothing |") << line;
    }
  }
  // The lists are vectors, so their order counts too: a row must name its lower rooms in the order
  // ParseRules gives them.
  EXPECT_EQ(shown, rules);
}

TEST(LayersTest, ACircleInTheRulesIsNamed) {
  // Room a is used by b but lies outside the circle, so it must not appear in the answer.
  EXPECT_EQ(layers::FindCircle(Parsed("a:\nb:a;c\nc:b\n")),
            (std::vector<std::string>{"b", "c", "b"}));
  // Room c reaches a both directly and through b; two ways down to one room are not a circle.
  EXPECT_TRUE(layers::FindCircle(Parsed("a:\nb:a\nc:a;b\n")).empty());
}

TEST(LayersTest, ARuleLineWithoutARoomIsRefused) {
  layers::Rules rules;
  std::string error;
  // The first line is well formed, so the refusal must come from the second, and the error has to
  // quote it.
  EXPECT_FALSE(layers::ParseRules("a:\n:b\n", &rules, &error));
  EXPECT_NE(error.find(":b"), std::string::npos);
}

// One small source tree and the single complaint expected of it. Paths are relative to the tree's
// root, and reason is a part of the complaint's text, not the whole; it is not looked at when
// brokenFile is empty.
struct TreeCase {
  // Also becomes the end of the gtest name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::vector<std::pair<std::string, std::string>> files;  // path, content
  std::string brokenFile;                                  // "" when the tree keeps the rules
  std::string reason;
};

// Rooms mid and side both stand on low but may not use each other, and top may not use side.
const char kRules[] = "low:\nmid:low\nside:low\ntop:low;mid\n";
// A header of test hooks by another name, as its opening comment says (the
// sentence broken over lines, in any letter case).
const char kSelfDeclaredHook[] =
    "// Switches that make a call fail. Production\n"
    "//   code never INCLUDES this header.\n#pragma once\n";

// Test lists (and so ctest's names) show a case by its name, not its bytes.
void PrintTo(const TreeCase& c, std::ostream* os) {
  *os << c.name;
}

class LayersTreeTest : public ::testing::TestWithParam<TreeCase> {};

TEST_P(LayersTreeTest, FindsTheBrokenInclude) {
  const TreeCase& c = GetParam();
  // Each case gets its own folder, so files of one tree cannot be reported in another.
  dizez_test::TempDir dir;
  for (const auto& [path, content] : c.files) {
    std::filesystem::create_directories(std::filesystem::path(dir.Path(path)).parent_path());
    dizez_test::WriteFile(dir.Path(path), content);
  }
  const std::vector<std::string> broken = layers::CheckIncludes(dir.Root(), Parsed(kRules));
  if (c.brokenFile.empty()) {
    // gtest evaluates the streamed message only on failure, when the list has at least one line,
    // so front() is not called on an empty vector.
    EXPECT_TRUE(broken.empty()) << broken.front();
    return;
  }
  // Exactly one complaint: a second would mean that an allowed include was reported as well. It is
  // an ASSERT because the lines below index the list.
  ASSERT_EQ(broken.size(), 1u);
  // The colon and space end the path, so a longer path that merely begins with brokenFile does not
  // match.
  EXPECT_EQ(broken[0].rfind(c.brokenFile + ": ", 0), 0u) << broken[0];
  EXPECT_NE(broken[0].find(c.reason), std::string::npos) << broken[0];
}

INSTANTIATE_TEST_SUITE_P(
    Trees, LayersTreeTest,
    ::testing::Values(
        TreeCase{"KeepsTheRules",
                 {{"src/low/low.h", "#include \"host/vbapi.h\"\n#include \"win/desktop.h\"\n"},
                  {"src/mid/mid.cpp", "#include \"mid/mid.h\"\n#include \"low/low.h\"\n"},
                  {"src/top/top.cpp",
                   "#include <vector>\n#include \"mid/mid.h\"\n#include \"low/low.h\"\n"},
                  {"src/low/diagnostics.h", ""},
                  {"src/low/low.cpp", "#include \"low/diagnostics.h\"\n"},
                  {"platform/win/files.cpp", "#include \"win/testing.h\"\n#include \"local.h\"\n"},
                  {"platform/vbhost/diagnostics.cpp", "#include \"vbhost/testing.h\"\n"},
                  {"platform/vbhost/host.cpp",
                   "#include \"host/vbapi.h\"\n#include \"win/ui.h\"\n#include \"dizez/host.h\"\n"},
                  {"tools/dizez/main.cpp", "#include \"dizez/host.h\"\n"}},
                 "",
                 ""},
        TreeCase{"ALowerRoomUsesAHigherOne",
                 {{"src/low/low.cpp", "#include \"top/top.h\"\n"}},
                 "src/low/low.cpp",
                 "room low may not use room top"},
        TreeCase{"ARoomUsesOneBesideIt",
                 {{"src/side/side.cpp", "  #include \"mid/mid.h\"  // indented\n"}},
                 "src/side/side.cpp",
                 "room side may not use room mid"},
        TreeCase{"TheControlUsesTheUiSeam",
                 {{"src/mid/box.cpp", "#include \"win/ui.h\"\n"}},
                 "src/mid/box.cpp",
                 "past its host contract and desktop API"},
        TreeCase{"TheControlUsesTheHostsInsides",
                 {{"src/top/top.cpp", "#include \"vbhost/internal.h\"\n"}},
                 "src/top/top.cpp",
                 "past its host contract and desktop API"},
        TreeCase{"AFolderOfSrcThatIsNoRoom",
                 {{"src/extra/extra.cpp", "#include \"low/low.h\"\n"}},
                 "src/extra/extra.cpp",
                 "not a room of the layers"},
        TreeCase{"AStandInReachesIntoTheControl",
                 {{"platform/vbhost/model.cpp", "#include \"low/low.h\"\n"}},
                 "platform/vbhost/model.cpp",
                 "a stand-in reaches into the control"},
        TreeCase{"TheDesktopReachesIntoTheHost",
                 {{"platform/win/modules.cpp", "#include \"host/vbapi.h\"\n"}},
                 "platform/win/modules.cpp",
                 "the desktop reaches into the host"},
        TreeCase{"TheControlIncludesTheDesktopsTestHooks",
                 {{"src/top/top.cpp", "#include \"win/testing.h\"\n"}},
                 "src/top/top.cpp",
                 "test hook"},
        TreeCase{"TheControlIncludesAnotherRoomsTestHooks",
                 {{"src/top/top.cpp", "#include \"low/diagnostics.h\"\n"}},
                 "src/top/top.cpp",
                 "test hook"},
        TreeCase{"TheHostIncludesTheDesktopsTestHooks",
                 {{"platform/vbhost/task.cpp", "#include \"win/testing.h\"\n"}},
                 "platform/vbhost/task.cpp",
                 "test hook"},
        TreeCase{"TheDesktopIncludesTheHostsTestHooks",
                 {{"platform/win/ui.cpp", "#include \"vbhost/testing.h\"\n"}},
                 "platform/win/ui.cpp",
                 "reaches into the host"},
        TreeCase{"TheFacesIncludeTheHostsTestHooks",
                 {{"platform/faces/gtk.cpp", "#include \"vbhost/testing.h\"\n"}},
                 "platform/faces/gtk.cpp",
                 "test hook"},
        TreeCase{"TheToolIncludesARoomsTestHooks",
                 {{"tools/dizez/main.cpp", "#include \"low/diagnostics.h\"\n"}},
                 "tools/dizez/main.cpp",
                 "test hook"},
        TreeCase{"TheControlIncludesAHeaderThatSaysItIsATestHook",
                 {{"platform/win/switches.h", kSelfDeclaredHook},
                  {"platform/win/files.cpp", "#include \"win/switches.h\"\n"},
                  {"src/mid/mid.cpp", "#include \"win/switches.h\"\n"}},
                 "src/mid/mid.cpp",
                 "test hook"},
        TreeCase{"TheLogReaderIncludesAHeaderThatSaysItIsATestHook",
                 {{"src/low/counts.h", kSelfDeclaredHook},
                  {"logreader/parser.cpp", "#include \"low/counts.h\"\n"}},
                 "logreader/parser.cpp",
                 "test hook"},
        TreeCase{"AHeaderThatOnlyMentionsTestsIsNoHook",
                 {{"platform/win/switches.h",
                   "// The switches, which tests also read.\n#pragma once\n"
                   "// Production code never includes this header.\n"},
                  {"src/mid/mid.cpp", "#include \"win/switches.h\"\n"}},
                 "src/mid/mid.cpp",
                 "past its host contract"}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

}  // namespace
