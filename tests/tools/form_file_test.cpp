// Form files: reading blocks, values and comments; writing and reading back
// the same; saving over a form read, which keeps every line it did not
// change; every error with its file and line; and a reader that stays safe
// on any bytes.
#include "form_file.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "tool_error.h"

namespace {

using dizez::Value;
using dizez::tool::Failure;
using dizez::tool::ControlToSave;
using dizez::tool::FormatForm;
using dizez::tool::FormatFormOver;
using dizez::tool::FormFile;
using dizez::tool::ParseForm;
using dizez::tool::SavedBoolean;

// Only a label: ParseForm gets the text itself as an argument, and this name comes back at the
// start of its error messages, as in orders.frm:2.
constexpr char kForm[] = "orders.frm";

// A text that is accepted gives "(parsed)", which equals no expected message, so a missing refusal
// shows up as an ordinary mismatch in the table of cases. Only Failure is caught; another
// exception type escapes and fails the test.
std::string ParseError(const std::string& text) {
  try {
    ParseForm(text, kForm);
  } catch (const Failure& error) {
    return error.what();
  }
  return "(parsed)";
}

// The first block has CRLF line ends and the second bare LF with begin and end in lower case, so
// one text shows that both line ends may be mixed and that the keywords ignore case.
TEST(FormFile, ReadsBlocksValuesAndComments) {
  const FormFile form = ParseForm(
      "' The orders form\r\n"
      "Begin DIzez DIzez1\r\n"
      "   ErrorTableName  =   \"orders.tbl\"   ' the table\r\n"
      "   ErrorBoxTitle   =   \"Say \"\"hi\"\"\"\r\n"
      "   LogEnabled      =   -1\r\n"
      "   LogFormat=1\r\n"
      "   TableEnabled    =   True\r\n"
      "   ErrorLine       =   +7\r\n"
      "   Tag             =   \"\"\r\n"
      "   About...        =   \"a ' is no comment in a text\"\r\n"
      "End ' of DIzez1\r\n"
      "\r\n"
      "begin DIzez Second\n"
      "end\n",
      kForm);
  // The sizes are asserted, not just expected, because the indexing that follows would run past
  // the end of a shorter vector.
  ASSERT_EQ(form.controls.size(), 2u);
  const auto& first = form.controls[0];
  EXPECT_EQ(first.className, "DIzez");
  EXPECT_EQ(first.name, "DIzez1");
  EXPECT_EQ(first.line, 2);
  ASSERT_EQ(first.properties.size(), 8u);
  // The type counts as well as the value: LogEnabled = -1 stays an integer, while the word True
  // becomes a boolean. A leading plus is dropped, so +7 is 7, and "" is an empty text, not a
  // missing value.
  const std::vector<std::pair<std::string, Value>> expected = {
      {"ErrorTableName", std::string("orders.tbl")},
      {"ErrorBoxTitle", std::string("Say \"hi\"")},
      {"LogEnabled", int64_t{-1}},
      {"LogFormat", int64_t{1}},
      {"TableEnabled", true},
      {"ErrorLine", int64_t{7}},
      {"Tag", std::string()},
      {"About...", std::string("a ' is no comment in a text")}};
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(first.properties[i].name, expected[i].first);
    EXPECT_EQ(first.properties[i].value, expected[i].second) << expected[i].first;
    EXPECT_EQ(first.properties[i].line, static_cast<int>(i) + 3);
  }
  EXPECT_EQ(form.controls[1].name, "Second");
  EXPECT_TRUE(form.controls[1].properties.empty());
}

TEST(FormFile, WritesWhatItReadsBack) {
  FormFile form;
  // The zeros are line numbers, which a form built in memory does not have; the text written does
  // not depend on them. The values are the awkward ones: quotes and backslashes in a text, both
  // booleans, a negative number, and a text with ' and = in it.
  form.controls.push_back({"DIzez",
                           "DIzez1",
                           0,
                           {{"ErrorLogName", std::string("C:\\LOGS\\\"orders\".log"), 0},
                            {"LogEnabled", true, 0},
                            {"DisplayNumber", false, 0},
                            {"ErrorLine", int64_t{-2147483648LL}, 0},
                            {"Tag", std::string("'quoted' = yes"), 0}}});
  form.controls.push_back({"DIzez", "Other", 0, {}});
  const std::string text = FormatForm(form);
  // Names are padded to the longest one in their block: DisplayNumber has 13 letters, so Tag gets
  // ten blanks of padding and then the one before =. Quotes are doubled, backslashes stay as they
  // are, and a blank line stands between blocks but not after the last.
  EXPECT_EQ(text,
            "Begin DIzez DIzez1\n"
            "   ErrorLogName  =   \"C:\\LOGS\\\"\"orders\"\".log\"\n"
            "   LogEnabled    =   True\n"
            "   DisplayNumber =   False\n"
            "   ErrorLine     =   -2147483648\n"
            "   Tag           =   \"'quoted' = yes\"\n"
            "End\n"
            "\n"
            "Begin DIzez Other\n"
            "End\n");
  const FormFile back = ParseForm(text, kForm);
  ASSERT_EQ(back.controls.size(), 2u);
  // A reference into back, which has to outlive it.
  const auto& props = back.controls[0].properties;
  ASSERT_EQ(props.size(), 5u);
  EXPECT_EQ(props[0].value, Value(std::string("C:\\LOGS\\\"orders\".log")));
  EXPECT_EQ(props[1].value, Value(true));  // a boolean reads back as a boolean
  EXPECT_EQ(props[2].value, Value(false));
  EXPECT_EQ(props[3].value, Value(int64_t{-2147483648LL}));
  EXPECT_EQ(props[4].value, Value(std::string("'quoted' = yes")));
}

// A property takes exactly one line of the file, so a line break inside a text would split it and
// the rest could not be read back. The save is refused as a whole, and the message names control
// and property.
TEST(FormFile, ATextWithALineBreakCannotBeSaved) {
  FormFile form;
  form.controls.push_back({"DIzez", "DIzez1", 0, {{"ErrorBoxTitle", std::string("a\r\nb"), 0}}});
  try {
    FormatForm(form);
    ADD_FAILURE() << "saved a line break";
  } catch (const Failure& error) {
    EXPECT_STREQ(error.what(),
                 "cannot save DIzez1.ErrorBoxTitle: its text holds a line break, which a form "
                 "file cannot keep");
  }
}

TEST(FormFile, SavingOverAFormKeepsEveryLineItDidNotChange) {
  // The two blocks differ in style on purpose: Err aligns its = and has comments, Other is
  // indented by two and has no blanks around =. The last line has no line end, which matters when
  // a block is added after it.
  const std::string read =
      "' orders.frm: the orders form\n"
      "Begin DIzez Err\n"
      "   ErrorLogName    =   \"old.log\"      ' where it goes\n"
      "   LogEnabled      =   -1\n"
      "   ' the table comes later\n"
      "End\n"
      "\n"
      "' the second one\n"
      "Begin DIzez Other\n"
      "  Tag=\"x\"\n"
      "End\n"
      "' the end";
  // With CRLF throughout, a bare \n in the saved text would show that an added line did not follow
  // the file's own line ends.
  const std::string crlf = "Begin DIzez Err\r\n   LogEnabled = -1\r\nEnd\r\n";
  using Props = std::vector<dizez::tool::SavedProperty>;
  const Props none;
  struct Case {
    const char* name;
    // Points at one of the texts above, so those must outlive the table.
    const std::string* read;
    // Each entry starts with the index of the control in the form read, or -1 for a new one. Its
    // properties are only those to set; the others keep their lines. A control of the form that no
    // entry names loses its block, as Other does in RenamedRemovedAndPlaced, though the comment
    // above it stays.
    std::vector<ControlToSave> controls;
    std::string saved;
  };
  const std::string untouched = read;
  // A changed value replaces only the old value: errorlogname finds ErrorLogName whatever the
  // case, and the file's spelling, spacing and comment remain. New properties go just before End,
  // with = in the block's column. In Err names fill 16 places, so LogFormat (9) gets 7 blanks,
  // while ErrorMemoryEnabled (18) is too long and gets one. SavedBoolean writes -1 or 0, not True
  // or False. A new block goes at the end after a blank line, and an unfinished last line is ended
  // first.
  const Case cases[] = {
      {"NothingChanged", &read, {{0, "DIzez", "Err", none}, {1, "DIzez", "Other", none}}, read},
      {"AValueInItsLine",
       &read,
       {{0, "DIzez", "Err", {{"errorlogname", std::string("new \"one\".log"), 0}}},
        {1, "DIzez", "Other", {{"Tag", std::string(), 0}}}},
       "' orders.frm: the orders form\n"
       "Begin DIzez Err\n"
       "   ErrorLogName    =   \"new \"\"one\"\".log\"      ' where it goes\n"
       "   LogEnabled      =   -1\n"
       "   ' the table comes later\n"
       "End\n"
       "\n"
       "' the second one\n"
       "Begin DIzez Other\n"
       "  Tag=\"\"\n"
       "End\n"
       "' the end"},
      {"NewPropertiesInTheBlocksStyle",
       &read,
       {{0, "DIzez", "Err", {{"LogFormat", int64_t{1}, 0}, {"ErrorMemoryEnabled", SavedBoolean(true), 0}}},
        {1, "DIzez", "Other", {{"Left", int64_t{240}, 0}}}},
       "' orders.frm: the orders form\n"
       "Begin DIzez Err\n"
       "   ErrorLogName    =   \"old.log\"      ' where it goes\n"
       "   LogEnabled      =   -1\n"
       "   ' the table comes later\n"
       "   LogFormat       =   1\n"
       "   ErrorMemoryEnabled =   -1\n"
       "End\n"
       "\n"
       "' the second one\n"
       "Begin DIzez Other\n"
       "  Tag=\"x\"\n"
       "  Left = 240\n"
       "End\n"
       "' the end"},
      {"RenamedRemovedAndPlaced",
       &read,
       {{0, "DIzez", "Orders", none}, {-1, "DIzez", "DIzez2", {{"Top", int64_t{15}, 0}}}},
       "' orders.frm: the orders form\n"
       "Begin DIzez Orders\n"
       "   ErrorLogName    =   \"old.log\"      ' where it goes\n"
       "   LogEnabled      =   -1\n"
       "   ' the table comes later\n"
       "End\n"
       "\n"
       "' the second one\n"
       "' the end\n"
       "\n"
       "Begin DIzez DIzez2\n"
       "   Top =   15\n"
       "End\n"},
      {"LineEndsKept",
       &crlf,
       {{0, "DIzez", "Err", {{"LogEnabled", SavedBoolean(false), 0}, {"Tag", std::string("t"), 0}}},
        {-1, "DIzez", "B", none}},
       "Begin DIzez Err\r\n   LogEnabled = 0\r\n   Tag        = \"t\"\r\nEnd\r\n\r\n"
       "Begin DIzez B\r\nEnd\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FormFile form = ParseForm(*c.read, kForm);
    // The original text is not passed again, so the parsed form itself has to carry the lines,
    // comments and spacing that come back here.
    const std::string saved = FormatFormOver(form, c.controls);
    EXPECT_EQ(saved, c.saved);
    // What was saved must also be readable, or the next opening of the form would fail.
    EXPECT_NO_THROW(ParseForm(saved, kForm)) << saved;
  }
  EXPECT_EQ(untouched, read);
}

// The rule is checked from both sides: IsFormName says no, and FormatFormOver refuses with the
// reason NotAFormName gives. The bad names hold a blank, a quote or an apostrophe, start with a
// digit, or are empty.
TEST(FormFile, ANameAFormCannotKeepIsNotSaved) {
  for (const char* name : {"Err Main", "a\"b", "1st", "", "Err'x"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(dizez::tool::IsFormName(name));
    try {
      // Index -1 makes it a new control, so an empty form is enough to save over.
      FormatFormOver(FormFile{}, {{-1, "DIzez", name, {}}});
      ADD_FAILURE() << "saved";
    } catch (const Failure& error) {
      EXPECT_EQ(std::string(error.what()), "cannot save: " + dizez::tool::NotAFormName(name));
    }
  }
  // After the first letter, underscores, digits and dots are allowed, even several dots at the
  // end.
  for (const char* name : {"Err", "Err_Main", "A1", "About..."}) {
    EXPECT_TRUE(dizez::tool::IsFormName(name)) << name;
  }
}

TEST(FormFile, ErrorsNameTheFileAndLine) {
  using namespace std::string_literals;
  struct Case {
    // A std::string and not a const char*, since one case holds a zero byte, at which a C string
    // would end; the s suffix on that literal keeps the bytes after it.
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"LogEnabled = -1\n", "orders.frm:1: a property outside a Begin ... End block"},
      {"Begin DIzez\nEnd\n", "orders.frm:1: expected Begin CLASS NAME"},
      {"Begin DIzez A B\n", "orders.frm:1: expected Begin CLASS NAME"},
      {"\nBegin DIzez A\n  X = 1\n", "orders.frm:2: the block of A has no End"},
      {"Begin DIzez A\nBegin DIzez B\n",
       "orders.frm:2: Begin inside the block of A (line 1); close it with End first"},
      {"End\n", "orders.frm:1: End without a Begin"},
      {"Begin DIzez A\n  Garbage here\nEnd\n",
       "orders.frm:2: expected NAME = VALUE, Begin CLASS NAME or End"},
      {"Begin DIzez A\n  = 5\nEnd\n", "orders.frm:2: expected a property name before ="},
      {"Begin DIzez A\n  Two Words = 5\nEnd\n", "orders.frm:2: expected a property name before ="},
      {"Begin DIzez A\n  X =\nEnd\n", "orders.frm:2: the value is missing after ="},
      {"Begin DIzez A\n  X = \"open\nEnd\n", "orders.frm:2: the text has no closing quote"},
      {"Begin DIzez A\n  X = \"a\" b\nEnd\n", "orders.frm:2: something follows the closing quote"},
      {"Begin DIzez A\n  X = 1 2\nEnd\n", "orders.frm:2: something follows the value"},
      {"Begin DIzez A\n  X = yes\nEnd\n",
       "orders.frm:2: expected a quoted text, an integer, True or False, found yes"},
      {"Begin DIzez A\n  X = 0x10\nEnd\n",
       "orders.frm:2: expected a quoted text, an integer, True or False, found 0x10"},
      {"Begin DIzez A\n  X = 99999999999999999999\nEnd\n",
       "orders.frm:2: the number 99999999999999999999 is too large"},
      {"Begin DIzez A\n  X = 1\n  x = 2\nEnd\n", "orders.frm:3: x is set twice (first at line 2)"},
      // Names with bytes that a saved form would not read back as they were
      // (found by fuzzing the reader).
      {"Begin DIzez A\n  Error\0Frma = 1\nEnd\n"s,
       "orders.frm:2: expected a property name before ="},
      {"Begin DIzez A\n  Log'Name = 1\nEnd\n", "orders.frm:2: expected a property name before ="},
      {"Begin DIzez 1A\nEnd\n",
       "orders.frm:1: a class or control name is a letter followed by letters, digits, _ or ."},
      {"Begin DIzez Err Main\nEnd\n", "orders.frm:1: expected Begin CLASS NAME"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseError(c.text), c.error) << c.text;
}

TEST(FormFile, AnyBytesAreReadOrRefusedSafely) {
  // A fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
  std::mt19937 random(19940308);
  // Fragments of the form syntax rather than random bytes, so that many rounds get past the first
  // line and into blocks and values. The zero byte needs the count and character constructor,
  // because a "\0" literal would become an empty string.
  const std::string pieces[] = {"Begin DIzez A\n",
                                "End\n",
                                " = ",
                                "\"",
                                "\"\"",
                                "'",
                                "\n",
                                "-1",
                                "99999999999999999999999",
                                "\r",
                                "Name",
                                std::string(1, '\0'),
                                "\xFF",
                                " ",
                                "True"};
  // Both bounds are included, hence the - 1: 15 pieces give indexes 0 to 14.
  std::uniform_int_distribution<size_t> pick(0, std::size(pieces) - 1);
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    for (int i = 0; i < 30; ++i) text += pieces[pick(random)];
    // Either outcome is fine, reading or refusing, but a refusal has to be a Failure that names
    // the file; another exception would leave the loop and fail the test.
    try {
      ParseForm(text, kForm);
    } catch (const Failure& error) {
      // With position 0, rfind looks only at the start of the message, so this is a test of the
      // prefix.
      EXPECT_EQ(std::string(error.what()).rfind("orders.frm:", 0), 0u) << error.what();
    }
  }
}

}  // namespace
