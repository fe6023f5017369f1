// The box text as the user reads it: the number and developer prefixes, the
// closing literal of each level band with its box style, and what happens
// when the text cannot be built or would be too long.
#include <string>
#include <vector>

#include "pass_fixture.h"

namespace processing_test {
namespace {

const std::string kInformational =
    "\r\n\r\nThis is an application Informational message:\r\n"
    "This application will continue as normal.";
const std::string kWarning =
    "\r\n\r\nThis is an application warning message:\r\n"
    "Do you wish to continue with this application?";
const std::string kUser =
    "\r\n\r\nThis is an application user message:\r\n"
    "Choose Ignore to continue, Retry to try process\r\n"
    "again, or Abort to terminate this application.";
const std::string kUncorrectable =
    "\r\n\r\nThis is an uncorrectable application message:\r\n"
    "This application will terminate!";
const std::string kExplicitResult =
    "\r\n\r\n**No message has been presented to the application user.\r\n"
    "  This is an Explicit Application Defined Result Message.";

// The composed text that ErrorTrap received in the last pass.
class ComposeTest : public PassTest {
 protected:
  std::string Composed() {
    EXPECT_FALSE(traps.empty());
    return traps.empty() ? std::string() : traps.back().message;
  }
};

struct LayoutCase {
  const char* name;
  bool displayNumber;
  bool developerMode;
  int number;
  int64_t line;
  std::string module;
  std::string procedure;
  std::string prefix;
};

// The prefix each option gives, in front of the whole message.
TEST_F(ComposeTest, PrefixOfEachLayout) {
  const std::string name60(60, 'm');
  const LayoutCase cases[] = {
      {"neither", false, false, 7, 120, "modOrders", "cmdSave_Click", ""},
      {"number", true, false, 7, 120, "modOrders", "cmdSave_Click", "Message Number: 7\r\n\r\n"},
      {"developer", false, true, 7, 120, "modOrders", "cmdSave_Click",
       "Message Number: 7\r\nLine Number: 120\r\nModule Name: modOrders\r\n"
       "Procedure Name: cmdSave_Click\r\n\r\n"},
      {"both", true, true, 7, 120, "modOrders", "cmdSave_Click",
       "Message Number: 7\r\nLine Number: 120\r\nModule Name: modOrders\r\n"
       "Procedure Name: cmdSave_Click\r\n\r\n"},
      {"negative number", true, false, -5, 0, "", "", "Message Number: -5\r\n\r\n"},
      {"most negative number", false, true, -32768, -2147483648LL, "", "",
       "Message Number: -32768\r\nLine Number: -2147483648\r\nModule Name: \r\n"
       "Procedure Name: \r\n\r\n"},
      {"32-bit line", false, true, 32767, 2147483647LL, "a", "b",
       "Message Number: 32767\r\nLine Number: 2147483647\r\nModule Name: a\r\n"
       "Procedure Name: b\r\n\r\n"},
      {"line beyond 16 bits", false, true, 1, 65536, "a", "b",
       "Message Number: 1\r\nLine Number: 65536\r\nModule Name: a\r\nProcedure Name: b\r\n\r\n"},
      {"names of 60", false, true, 1, 2, name60, name60,
       "Message Number: 1\r\nLine Number: 2\r\nModule Name: " + name60 +
           "\r\nProcedure Name: " + name60 + "\r\n\r\n"},
      {"names cut to 60", false, true, 1, 2, name60 + "X", name60 + std::string(40, 'Y'),
       "Message Number: 1\r\nLine Number: 2\r\nModule Name: " + name60 +
           "\r\nProcedure Name: " + name60 + "\r\n\r\n"},
      {"empty module", false, true, 1, 2, "", "proc",
       "Message Number: 1\r\nLine Number: 2\r\nModule Name: \r\nProcedure Name: proc\r\n\r\n"},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    ctl().Set("DisplayNumber", c.displayNumber);
    ctl().Set("DeveloperMode", c.developerMode);
    ctl().Set("ErrorLine", c.line);
    ctl().Set("ErrorModule", c.module);
    ctl().Set("ErrorProcedure", c.procedure);
    ctl().Set("ErrorMessageVB", "Order record is locked.");
    RecordingFace& face = Script({});
    Raise(c.number);
    EXPECT_EQ(Composed(), c.prefix + "Order record is locked.");
    ASSERT_EQ(face.boxes.size(), 1u);
    EXPECT_EQ(face.boxes[0].text, Composed());
  }
}

struct BandCase {
  int level;
  const std::string* literal;
  int style;
};

// Each band's literal, with MessageLiteral on and off; the style follows the
// level either way.
TEST_F(ComposeTest, LiteralAndStyleOfEachBand) {
  const BandCase cases[] = {
      {-32768, &kUncorrectable, 16},
      {-1, &kUncorrectable, 16},
      {0, &kInformational, 16},
      {1, &kInformational, 64},
      {5, &kInformational, 64},
      {10, &kInformational, 64},
      {11, &kWarning, 52},
      {12, &kWarning, 52},
      {20, &kWarning, 52},
      {21, &kUser, 562},
      {25, &kUser, 562},
      {26, &kUser, 562},
      {27, &kUser, 562},
      {28, &kUser, 562},
      {29, &kUser, 562},
      {30, &kUser, 562},
      {31, &kUncorrectable, 16},
      {59, &kUncorrectable, 16},
      {60, &kExplicitResult, 16},
      {75, &kExplicitResult, 16},
      {99, &kExplicitResult, 16},
      {100, &kUncorrectable, 16},
      {32767, &kUncorrectable, 16},
  };
  // Level 0 only comes from the table; every other level from the override.
  UseTable({{1, 0, "Msg"}});
  for (const bool literalOn : {true, false}) {
    for (const BandCase& c : cases) {
      SCOPED_TRACE("level " + std::to_string(c.level) + (literalOn ? ", literal" : ""));
      ctl().Set("MessageLiteral", literalOn);
      ctl().Set("ErrorLevelOVD", int64_t{c.level});
      Script({});
      Raise(1);
      EXPECT_EQ(Composed(), literalOn ? "Msg" + *c.literal : std::string("Msg"));
      EXPECT_EQ(Record().ErrorBoxParameters, c.style);
      EXPECT_EQ(traps.back().level, c.level);
    }
  }
}

// An empty message with the literal on is the literal alone.
TEST_F(ComposeTest, EmptyMessageWithLiteral) {
  UseTable({{1, 5, ""}});
  ctl().Set("MessageLiteral", true);
  RecordingFace& face = Script({win::IDOK});
  Raise(1);
  EXPECT_EQ(Composed(), kInformational);
  ASSERT_EQ(face.boxes.size(), 1u);
  EXPECT_EQ(face.boxes[0].text, kInformational);
}

// When the block for the text cannot be had, the message becomes empty and
// the style is still the level's; nothing is left allocated.
TEST_F(ComposeTest, TextBlockThatCannotBeHadLeavesAnEmptyMessage) {
  for (const win::fault::Service service :
       {win::fault::Service::Alloc, win::fault::Service::Lock}) {
    SCOPED_TRACE(service == win::fault::Service::Alloc ? "allocation" : "lock");
    UseTable({{1, 25, "Order record is locked."}});
    ctl().Set("DisplayNumber", true);
    ctl().Set("MessageLiteral", true);
    LogTo(1);
    RecordingFace& face = Script({win::IDIGNORE});
    const size_t blocks = win::diag::LiveBlocks();
    const size_t handles = LiveHandles();
    win::fault::Reset();
    win::fault::FailNth(service, 1);
    Raise(1);
    EXPECT_EQ(win::fault::Injected(), 1u);
    win::fault::Reset();
    EXPECT_EQ(Composed(), "");
    ASSERT_EQ(face.boxes.size(), 1u);
    EXPECT_EQ(face.boxes[0].text, "");
    EXPECT_EQ(face.boxes[0].style, 562u);
    EXPECT_EQ(Record().ErrorBoxParameters, 562);
    EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), 15);
    EXPECT_EQ(win::diag::LiveBlocks(), blocks);
    EXPECT_EQ(LiveHandles(), handles);
    EXPECT_NE(Log().find(",\"\",\"IGNORE\","), std::string::npos);
  }
}

// The composed text is at most 65,535 bytes: a longer one keeps its prefix
// and literal and loses the end of its message.
TEST_F(ComposeTest, VeryLongMessageIsCutToFit) {
  constexpr size_t kMost = 65535;
  const std::string prefix = "Message Number: 7\r\n\r\n";
  const size_t capacity = kMost - prefix.size() - kUncorrectable.size();
  const struct {
    bool options;
    size_t length;
  } cases[] = {{true, capacity - 1}, {true, capacity}, {true, capacity + 1}, {true, 65536},
               {true, 200000},       {false, 65535},   {false, 65536},       {false, 70000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.length) + (c.options ? " with prefix and literal" : ""));
    std::string vbText(c.length, 'v');
    for (size_t i = 0; i < vbText.size(); i += 1000) vbText[i] = static_cast<char>('a' + i % 26);
    ctl().Set("DisplayNumber", c.options);
    ctl().Set("MessageLiteral", c.options);
    ctl().Set("ErrorMessageVB", vbText);
    RecordingFace& face = Script({});
    Raise(7);
    const std::string expected =
        c.options ? prefix + vbText.substr(0, capacity) + kUncorrectable : vbText.substr(0, kMost);
    EXPECT_EQ(Composed().size(), expected.size());
    EXPECT_TRUE(Composed() == expected);
    ASSERT_EQ(face.boxes.size(), 1u);
    EXPECT_TRUE(face.boxes[0].text == expected);
  }
}

// A name or message cut to its capacity never ends inside a UTF-8 character:
// the character that the cut would split is left out whole.
TEST_F(ComposeTest, CutsKeepWholeCharacters) {
  const std::string euro = "\xE2\x82\xAC";
  const std::string name = std::string(59, 'm') + euro + "tail";  // 60 falls inside
  ctl().Set("DeveloperMode", true);
  ctl().Set("ErrorModule", name);
  ctl().Set("ErrorProcedure", std::string(58, 'p') + euro);
  Script({});
  Raise(7);
  EXPECT_EQ(Composed().substr(0, Composed().find("\r\n\r\n")),
            "Message Number: 7\r\nLine Number: 0\r\nModule Name: " + std::string(59, 'm') +
                "\r\nProcedure Name: " + std::string(58, 'p'));

  ctl().Set("DeveloperMode", false);
  constexpr size_t kMost = 65535;
  for (size_t into = 1; into < euro.size(); ++into) {
    SCOPED_TRACE(into);
    const std::string message = std::string(kMost - into, 'v') + euro + "tail";
    ctl().Set("ErrorMessageVB", message);
    Script({});
    Raise(7);
    EXPECT_TRUE(Composed() == std::string(kMost - into, 'v'));
  }
}

}  // namespace
}  // namespace processing_test
