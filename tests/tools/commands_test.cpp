// The tool's commands end to end: usage errors (exit 2, one line naming the
// option), the design-time property list with --set and --save, the About
// box without a terminal, and the table commands through files.
#include <gtest/gtest.h>

#include <string>

#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

// Runs the tool through RunTool in a temporary directory per test and checks its exit code, output
// and error text. Bad usage exits with 2, a well-formed command that fails with 1, and success
// with 0. Files carry state from one run to the next: a saved form is listed again and then run,
// and a compiled table is dumped and compiled once more. Counting newlines, rather than pieces of
// text, makes the one-line check demand that the message ends its line.
size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(Commands, UsageErrorsExitTwoWithOneLine) {
  TempDir dir;
  // The script exists and would print, so a run that got past a bad option would break the check
  // for empty output.
  WriteFile(dir.Path("app.lua"), "print('not reached')\n");
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // The input files other than app.lua do not exist here, so the usage error has to come before an
  // attempt to open them, which would give a different message. Three kinds of missing value are
  // told apart: no word after the option, nothing after its equals sign, and an explicitly empty
  // word. An empty --module is allowed when written as a separate word, which is why its message
  // suggests that form.
  const Case cases[] = {
      {{"bogus"},
       "dizez: unknown command bogus; the commands are run, properties, about, design, table and "
       "log"},
      {{"tabel", "dump", "x"}, "dizez: unknown command tabel (did you mean table?)"},
      {{"rnu"}, "dizez: unknown command rnu (did you mean run?)"},
      {{"run"}, "dizez: run: a SCRIPT is required"},
      {{"run", "--bogus", "app.lua"}, "dizez: run: unknown option --bogus"},
      {{"run", "--frm", "a.frm", "app.lua"},
       "dizez: run: unknown option --frm (did you mean --form?)"},
      {{"run", "--answer", "ok", "app.lua"},
       "dizez: run: unknown option --answer (did you mean --answers?)"},
      {{"run", "--form"}, "dizez: run: --form needs a FILE"},
      {{"run", "--design=yes", "app.lua"}, "dizez: run: --design takes no value"},
      // The parser would take the next word as the value.
      {{"run", "--form=", "app.lua"}, "dizez: run: --form= gives no FILE"},
      // An empty file name names no file: the command would go on without one.
      {{"run", "--form", "", "app.lua"}, "dizez: run: --form \"\" names no FILE"},
      {{"properties", "--save", ""}, "dizez: properties: --save \"\" names no FILE"},
      {{"table", "compile", "a.msg", "-o", ""}, "dizez: table compile: -o \"\" names no TABLE"},
      {{"log", "show", "--sqlite", "", "a.log"}, "dizez: log show: --sqlite \"\" names no DB"},
      // The same for a file named by its place, which was opened as "".
      {{"run", ""}, "dizez: run: \"\" names no SCRIPT"},
      {{"run", "--quiet", ""}, "dizez: run: \"\" names no SCRIPT"},
      {{"log", "show", "a.log", ""}, "dizez: log show: \"\" names no FILE"},
      {{"table", "compile", "", "-o", "a.tbl"}, "dizez: table compile: \"\" names no SOURCE"},
      {{"table", "dump", ""}, "dizez: table dump: \"\" names no TABLE"},
      {{"design", ""}, "dizez: design: \"\" names no FORM"},
      {{"log", "show", "--module=", "a.log"},
       "dizez: log show: --module= gives no GLOB; write --module \"\" for an empty one"},
      {{"--form", "a.frm", "run", "app.lua"},
       "dizez: unknown option --form (it is an option of run)"},
      {{"--versoin"}, "dizez: unknown option --versoin (did you mean --version?)"},
      {{"run", "--answers", "retry,maybe", "app.lua"},
       "dizez: --answers: item 2 \"maybe\" is not an answer"},
      {{"run", "--answers", "8", "app.lua"}, "dizez: --answers: item 1 \"8\" is not an answer"},
      {{"table"}, "dizez: table: a command is required: compile, dump or check"},
      {{"table", "bogus"},
       "dizez: table: unknown command bogus; the commands are compile, dump and check"},
      {{"table", "dupm", "a.tbl"}, "dizez: table: unknown command dupm (did you mean dump?)"},
      {{"table", "compile", "a.msg"}, "dizez: table compile: --output TABLE is required"},
      {{"table", "compile", "a.msg", "-o"}, "dizez: table compile: -o needs a TABLE"},
      {{"table", "compile", "a.msg", "--ouput", "a.tbl"},
       "dizez: table compile: unknown option --ouput (did you mean --output?)"},
      {{"table", "compile", "a.msg", "b.msg", "-o", "a.tbl"},
       "dizez: table compile: unexpected argument b.msg"},
      {{"table", "dump"}, "dizez: table dump: a TABLE is required"},
      {{"about", "extra"}, "dizez: about: unexpected argument extra"},
      {{"properties", "--set"}, "dizez: properties: --set needs a NAME=VALUE"},
      {{"properties", "--set", "NoEquals"},
       "dizez: --set: expected NAME=VALUE, found \"NoEquals\""},
      {{}, "dizez: a command is required: run, properties, about, design, table or log"},
      {{"run", "--form", "a.frm", "--form=b.frm", "app.lua"},
       "dizez: run: --form is given more than once; it takes one FILE"},
      {{"table", "compile", "a.msg", "-o", "a.tbl", "--output", "b.tbl"},
       "dizez: table compile: --output is given more than once; it takes one TABLE"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args, dir.Root());
    EXPECT_EQ(run.exitCode, 2) << run.err;
    // A search from the end limited to position 0 matches only at the start, so a case may leave
    // off the end of a long message.
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    EXPECT_EQ(Lines(run.err), 1u) << run.err;
    EXPECT_EQ(run.out, "");
  }
}

// Every numeric option takes a decimal whole number in its range, and
// refuses any other value with the same words. Before, --count took
// 99999999999999999999 where --top refused it, --number and the levels took
// values no entry can have, and a count below 1 followed the log for ever.
TEST(Commands, NumericOptionsShareOneRangeRule) {
  TempDir dir;
  // An empty log is enough: for accepted values the test looks at the exit code, not at what is
  // shown.
  WriteFile(dir.Path("a.log"), "");
  const struct {
    std::vector<std::string> command;  // the option's value goes last
    std::string low;
    std::string high;
  } options[] = {
      {{"log", "show", "a.log", "--number"}, "-32768", "32767"},
      {{"log", "show", "a.log", "--level-min"}, "-32768", "32767"},
      {{"log", "show", "a.log", "--level-max"}, "-32768", "32767"},
      {{"log", "report", "a.log", "-o", "r.html", "--top"}, "1", "2147483647"},
      {{"log", "follow", "a.log", "--count"}, "1", "2147483647"},
      {{"log", "follow", "a.log", "--to", "syslog", "--queue"}, "1", "2147483647"},
  };
  // The 20-digit values exceed 64 bits in both directions. "1.5", "0x10" and "1e3" begin with a
  // digit, so a parser that stops at the first odd character would accept them, and " 5" would
  // pass one that skips blanks. The empty word, "-" and "+-3" have a sign or nothing where a digit
  // must stand.
  const std::vector<std::string> refused = {
      "99999999999999999999", "-99999999999999999999", "abc", "1.5", "0x10", " 5", "+-3", "", "-",
      "1e3"};
  for (const auto& o : options) {
    const std::string name = o.command.back();
    // The message names the command by its first two words, such as "log show", whatever other
    // arguments come before the option.
    const std::string path = o.command[0] + " " + o.command[1];
    std::vector<std::string> values = refused;
    // Adds the nearest values outside the range: -32769 and 32768 for a 16-bit option, 0 and
    // 2147483648 for a count. The sum is done in long long because the last of these does not fit
    // a 32-bit int.
    values.push_back(std::to_string(std::stoll(o.low) - 1));
    values.push_back(std::to_string(std::stoll(o.high) + 1));
    for (const std::string& value : values) {
      std::vector<std::string> args = o.command;
      args.push_back(value);
      SCOPED_TRACE(name + " " + value);
      const ToolRun run = RunTool(args, dir.Root());
      EXPECT_EQ(run.exitCode, 2);
      // The whole text is compared, and the value is repeated as typed: " 5" keeps its blank, and
      // an empty value leaves nothing between "not " and the line's end.
      EXPECT_EQ(run.err, "dizez: " + path + ": " + name + " takes a number from " + o.low +
                             " to " + o.high + ", not " + value + "\n");
    }
    if (o.command[1] == "follow") continue;  // a count in range follows the log on
    // Both ends belong to the range, and a leading plus sign is allowed, as in "+32767".
    for (const std::string& value : {o.low, o.high, "+" + o.high}) {
      std::vector<std::string> args = o.command;
      args.push_back(value);
      SCOPED_TRACE(name + " " + value);
      const ToolRun run = RunTool(args, dir.Root());
      EXPECT_EQ(run.exitCode, 0) << run.err;
    }
  }
}

TEST(Commands, HelpGivesOneUsageLinePerCommandAndVersionItsNumber) {
  TempDir dir;
  const ToolRun help = RunTool({"--help"}, dir.Root());
  EXPECT_EQ(help.exitCode, 0);
  // Two blanks before the name and one after it match an entry in the command list rather than the
  // same word inside a sentence.
  for (const char* command : {"run", "properties", "about", "design", "table"}) {
    EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos) << command;
  }
  const struct {
    std::vector<std::string> args;
    const char* usage;
  } commands[] = {
      {{"run", "--help"},
       "Usage: dizez run [--form FILE] [--answers LIST] [--design] [--quiet] [--face FACE] SCRIPT "
       "[ARG...]\n"},
      {{"about", "--help"}, "Usage: dizez about [--face FACE]\n"},
      {{"design", "--help"}, "Usage: dizez design [--face FACE] [FORM]\n"},
      {{"table", "compile", "--help"}, "Usage: dizez table compile SOURCE -o TABLE\n"},
      {{"table", "dump", "--help"}, "Usage: dizez table dump TABLE\n"},
      {{"properties", "--help"},
       "Usage: dizez properties [--form FILE] [CONTROL] [--set NAME=VALUE ...] [--save FILE]\n"},
  };
  for (const auto& c : commands) {
    const ToolRun run = RunTool(c.args, dir.Root());
    EXPECT_EQ(run.exitCode, 0);
    size_t usages = 0;
    // Each search resumes one character after the last hit, so a second usage line, for instance
    // one added by the parser's own help, would be counted.
    for (size_t at = run.out.find("Usage:"); at != std::string::npos;
         at = run.out.find("Usage:", at + 1)) {
      ++usages;
    }
    EXPECT_EQ(usages, 1u) << run.out;
    EXPECT_NE(run.out.find(c.usage), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(" TEXT"), std::string::npos) << run.out;  // every value is named
  }
  const ToolRun version = RunTool({"--version"}, dir.Root());
  EXPECT_EQ(version.exitCode, 0);
  // DIZEZ_VERSION has to be a string literal, since it is joined to its neighbours at compile
  // time.
  EXPECT_EQ(version.out, "dizez " DIZEZ_VERSION "\n");
}

TEST(Commands, PropertiesListsTheDesignTimeProperties) {
  TempDir dir;
  const ToolRun run = RunTool({"properties"}, dir.Root());
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The listing is compared whole, so a new property, another default or a changed order needs an
  // edit here. After About..., the names are alphabetical and padded to 20 columns, two more than
  // ErrorMemoryEnabled takes. Properties with empty text keep that padding, so their lines end in
  // blanks.
  EXPECT_EQ(run.out,
            "DIzez1 (DIzez)\n"
            "  About...            Click on '...' for About Box.\n"
            "  DeveloperMode       False\n"
            "  DisplayNumber       False\n"
            "  Enabled             True\n"
            "  ErrorBoxTitle       \n"
            "  ErrorLogName        \n"
            "  ErrorMemoryEnabled  False\n"
            "  ErrorTableName      \n"
            "  Index               0\n"
            "  Left                0\n"
            "  LogEnabled          False\n"
            "  LogFormat           0 - Text\n"
            "  MessageLiteral      False\n"
            "  Name                DIzez1\n"
            "  TableEnabled        False\n"
            "  Tag                 \n"
            "  Top                 0\n");
}

TEST(Commands, PropertiesSetsSavesAndTheFormLoadsBack) {
  TempDir dir;
  // Without --form the word Orders names a fresh control. LogFormat is given by its list text here
  // and by its number in the second run below, and both ways must work.
  const ToolRun saved =
      RunTool({"properties", "Orders", "--set", "LogFormat=Comma Delimited", "--set",
               "LogEnabled=true", "--set", "ErrorLogName=orders.log", "--set", "Left=240", "--set",
               "ErrorBoxTitle=Say \"hi\"", "--save", "orders.frm"},
              dir.Root());
  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  // A choice is listed as number and text, whichever of the two was given.
  EXPECT_NE(saved.out.find("  LogFormat           1 - Comma Delimited\n"), std::string::npos);
  EXPECT_NE(saved.out.find("  LogEnabled          True\n"), std::string::npos);
  const std::string form = ReadFile(dir.Path("orders.frm"));
  EXPECT_EQ(form.rfind("Begin DIzez Orders\n   Left ", 0), 0u) << form;
  // In the form a choice is stored as its bare number, True as -1, and a quote inside text is
  // doubled. UserLogTitle5 was neither set nor part of the listing, yet a newly written form holds
  // it with its default.
  for (const char* line : {"   LogFormat          =   1\n", "   LogEnabled         =   -1\n",
                           "   ErrorLogName       =   \"orders.log\"\n",
                           "   ErrorBoxTitle      =   \"Say \"\"hi\"\"\"\n",
                           "   UserLogTitle5      =   \"User Log Field:\"\n"}) {
    EXPECT_NE(form.find(line), std::string::npos) << line << form;
  }
  // The control's name already stands on the Begin line, and Index is left out as well. The three
  // leading blanks tie the search to the start of a property line, so ErrorLogName does not match.
  EXPECT_EQ(form.find("   Name "), std::string::npos);
  EXPECT_EQ(form.find("   Index "), std::string::npos);

  // Listed again from the form, with one more setting, saved again: the
  // same form but for that setting.
  const ToolRun again =
      RunTool({"properties", "--form", "orders.frm", "--set", "LogFormat=0", "--save", "again.frm"},
              dir.Root());
  ASSERT_EQ(again.exitCode, 0) << again.err;
  std::string expected = form;
  // 24 is the length of the text replaced: 9 for the name, 10 blanks, the equals sign, 3 blanks
  // and the digit. It has to change together with the column layout.
  expected.replace(expected.find("LogFormat          =   1"), 24, "LogFormat          =   0");
  EXPECT_EQ(ReadFile(dir.Path("again.frm")), expected);

  // And the application sees the saved configuration at run time.
  WriteFile(dir.Path("app.lua"),
            "print(Orders.LogFormat, Orders.LogEnabled, Orders.ErrorBoxTitle, Orders.Left)\n");
  const ToolRun run = RunTool({"run", "--form", "orders.frm", "app.lua"}, dir.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // The values come back with their types: the stored -1 as true, the doubled quotes as single
  // ones, 240 as a number. Lua's print puts tabs between them.
  EXPECT_EQ(run.out, "1\ttrue\tSay \"hi\"\t240\n");
}

// The README's form, saved over with one change: its comments, order and
// spacing stay, and properties it never listed are not added.
TEST(Commands, PropertiesSaveOverAFormChangesOnlyWhatWasSet) {
  TempDir dir;
  const std::string form =
      "' orders.frm: comment lines start with an apostrophe\n"
      "Begin DIzez DIzez1\n"
      "   ErrorTableName  =   \"orders.tbl\"\n"
      "   TableEnabled    =   -1            ' without it the table is not read\n"
      "   ErrorLogName    =   \"orders.log\"\n"
      "   LogEnabled      =   -1            ' a comment may follow a value\n"
      "   LogFormat       =   1\n"
      "   ErrorBoxTitle   =   \"Say \"\"hi\"\"\"\n"
      "End\n";
  WriteFile(dir.Path("orders.frm"), form);
  // Saving with no --set has to give back the same bytes, comments and uneven spacing included.
  const ToolRun same = RunTool({"properties", "--form", "orders.frm", "--save", "same.frm"}, dir.Root());
  ASSERT_EQ(same.exitCode, 0) << same.err;
  EXPECT_EQ(ReadFile(dir.Path("same.frm")), form);
  // Input and output are the same file here, so the old form must be read completely before it is
  // overwritten.
  const ToolRun set = RunTool({"properties", "--form", "orders.frm", "--set", "LogEnabled=False",
                               "--set", "Top=300", "--set", "Name=Orders", "--save", "orders.frm"},
                              dir.Root());
  ASSERT_EQ(set.exitCode, 0) << set.err;
  std::string expected = form;
  // A new Name changes the Begin line instead of adding a property. The search passes over the
  // type name DIzez, because a blank follows it rather than the 1.
  expected.replace(expected.find("DIzez1"), 6, "Orders");
  // The new value is one character shorter. The blanks before the trailing comment stay as they
  // were, so the comment moves one column to the left.
  expected.replace(expected.find("LogEnabled      =   -1"), 22, "LogEnabled      =   0");
  // A property the form did not list goes in just before End, with its equals sign in the column
  // the other lines use.
  expected.insert(expected.find("End\n"), "   Top             =   300\n");
  EXPECT_EQ(ReadFile(dir.Path("orders.frm")), expected);
}

// These command lines are well formed, so the exit code is 1 and not 2. The listing is held back
// until the save has succeeded: a failure leaves standard output empty as well as writing no form.
TEST(Commands, PropertiesFailuresNameTheOptionAndLeaveNoForm) {
  TempDir dir;
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // The cases fail at different steps. LogFormat=2 is read as a number and then found out of
  // range, while Binary is neither a number nor a list text. ErrorNumber exists but is refused at
  // design time, whereas Nope does not exist. The title with a line break is accepted by --set and
  // fails only in the save, so its message names the property and not the option.
  const Case cases[] = {
      {{"--set", "LogFormat=2"},
       "dizez: --set LogFormat=2: DIzez1.LogFormat = 2 is out of range 0 to 1"},
      {{"--set", "LogFormat=Binary"},
       "dizez: --set LogFormat=Binary: LogFormat takes a number from 0 to 1 or its list text (0 "
       "- Text, 1 - Comma Delimited)\n"},
      {{"--set", "LogEnabled=maybe"},
       "dizez: --set LogEnabled=maybe: LogEnabled takes True or False"},
      {{"--set", "Left=far"}, "dizez: --set Left=far: Left takes an integer"},
      {{"--set", "ErrorNumber=5"},
       "dizez: --set ErrorNumber=5: DIzez1.ErrorNumber cannot be set at design time"},
      {{"--set", "Nope=1"}, "dizez: --set Nope=1: DIzez1 has no property Nope"},
      {{"--set", "ErrorBoxTitle=a\nb"}, "dizez: cannot save DIzez1.ErrorBoxTitle: its text holds"},
      // A name the form file could not keep.
      {{"--set", "Name=Err Main"},
       "dizez: --set Name=Err Main: \"Err Main\" is not a control name: a name is a letter "
       "followed by letters, digits, _ or .\n"},
      {{"--set", "Name=a\"b"}, "dizez: --set Name=a\"b: \"a\"b\" is not a control name"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"properties"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Each case asks for a save, so that a form written in spite of the error would be found
    // below.
    args.insert(args.end(), {"--save", "out.frm"});
    const ToolRun run = RunTool(args, dir.Root());
    EXPECT_EQ(run.exitCode, 1) << c.args.back();
    EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    EXPECT_FALSE(FileExists(dir.Path("out.frm"))) << c.args.back();
    EXPECT_EQ(run.out, "") << c.args.back();
  }
  // The missing directory makes the save itself fail after valid arguments; the message carries
  // the system's reason.
  const ToolRun unwritable = RunTool({"properties", "--save", "no/such/dir.frm"}, dir.Root());
  EXPECT_EQ(unwritable.exitCode, 1);
  EXPECT_EQ(unwritable.err, "dizez: cannot write no/such/dir.frm: No such file or directory\n");
  EXPECT_EQ(unwritable.out, "");

  // With two controls the tool does not pick one: it lists their names and asks for a choice. The
  // last run below shows that naming B settles it for this same form.
  WriteFile(dir.Path("two.frm"), "Begin DIzez A\nEnd\nBegin DIzez B\nEnd\n");
  const ToolRun two = RunTool({"properties", "--form", "two.frm"}, dir.Root());
  EXPECT_EQ(two.exitCode, 1);
  EXPECT_EQ(two.err, "dizez: two.frm: the form holds 2 controls (A, B); name the one to list\n");
  WriteFile(dir.Path("none.frm"), "' nothing here\n");
  const ToolRun none = RunTool({"properties", "--form", "none.frm"}, dir.Root());
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err, "dizez: none.frm: the form holds no control\n");
  const ToolRun named = RunTool({"properties", "--form", "two.frm", "C"}, dir.Root());
  EXPECT_EQ(named.exitCode, 1);
  EXPECT_EQ(named.err, "dizez: two.frm: the form has no control named C\n");
  EXPECT_EQ(RunTool({"properties", "--form", "two.frm", "B"}, dir.Root()).exitCode, 0);
}

TEST(Commands, AboutDrawsTheBoxOnceWithoutATerminal) {
  TempDir dir;
  const ToolRun run = RunTool({"about"}, dir.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("dialog \"", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("OK"), std::string::npos);
  // 16 is the length of the closing line with its two leading blanks and its newline, so the
  // action must be the last thing printed.
  EXPECT_EQ(run.out.substr(run.out.size() - 16), "  action: close\n");
  // Starting at 1 skips the dialog already matched at position 0.
  EXPECT_EQ(run.out.find("dialog \"", 1), std::string::npos);  // drawn once
}

// "--" ends the options: the words after it are arguments, even those that
// begin with "-"; for run, the script and its arguments.
TEST(Commands, DoubleDashEndsTheOptions) {
  TempDir dir;
  WriteFile(dir.Path("-x.msg"), "10 5 Saved.\n");
  WriteFile(dir.Path("-x.lua"), "print(arg[0], ...)\n");
  WriteFile(dir.Path("app.lua"), "print(arg[0], ...)\n");
  // The value of -o may begin with a dash without further ado, because the option takes the next
  // word; the source, named by its place, needs the "--" before it.
  ASSERT_EQ(RunTool({"table", "compile", "-o", "-x.tbl", "--", "-x.msg"}, dir.Root()).exitCode, 0);
  struct Case {
    std::vector<std::string> args;
    int exitCode;
    const char* out;  // its start
    const char* err;
  };
  // For run, options end at "--" or at the script, whichever comes first. Only a "--" before the
  // script is consumed: "run --quiet -- app.lua -- a" passes the second one on, and "run app.lua
  // -- a" passes on its only one. In the same way --form after -x.lua reaches the script as an
  // argument.
  const Case cases[] = {
      {{"table", "dump", "--", "-x.tbl"}, 0, "# message table, 1 message", ""},
      {{"table", "check", "--", "-x.tbl"}, 0, "-x.tbl: valid header, 1 message", ""},
      {{"table", "dump", "--", "-x.tbl", "b.tbl"},
       2,
       "",
       "dizez: table dump: unexpected argument b.tbl\n"},
      {{"table", "dump", "--"}, 2, "", "dizez: table dump: a TABLE is required\n"},
      {{"properties", "--", "--Orders"}, 0, "--Orders (DIzez)", ""},
      {{"run", "--", "-x.lua", "--form", "-"}, 0, "-x.lua\t--form\t-\n", ""},
      {{"run", "--quiet", "--", "app.lua", "--", "a"}, 0, "app.lua\t--\ta\n", ""},
      {{"run", "app.lua", "--", "a"}, 0, "app.lua\t--\ta\n", ""},
      {{"run", "--"}, 2, "", "dizez: run: a SCRIPT is required\n"},
      {{"run", "-x.lua"},
       2,
       "",
       "dizez: run: unknown option -x (for a file named -x.lua: run ... -- -x.lua)\n"},
  };
  for (const Case& c : cases) {
    const ToolRun run = RunTool(c.args, dir.Root());
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    // Only the start of the output is compared, and an empty start matches any output; for the
    // failing cases the exit code and the exact error text decide.
    EXPECT_EQ(run.out.rfind(c.out, 0), 0u) << run.out;
    EXPECT_EQ(run.err, c.err);
  }
}

TEST(Commands, TableCompileDumpCheckThroughFiles) {
  TempDir dir;
  WriteFile(dir.Path("a.msg"),
            "# demo\n%pad space\n10 5 Saved.\n20 30 Locked\\r\\nby another user.\n");
  ASSERT_EQ(RunTool({"table", "compile", "a.msg", "-o", "a.tbl"}, dir.Root()).exitCode, 0);
  // The header and two messages make three records of 204 bytes; the comment and the %pad line add
  // none.
  EXPECT_EQ(ReadFile(dir.Path("a.tbl")).size(), 3u * 204u);
  const ToolRun dump = RunTool({"table", "dump", "a.tbl"}, dir.Root());
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // A dump is itself valid source. Compiling it again must give identical bytes, which covers the
  // space padding and the \r\n escape as well as numbers, levels and texts.
  WriteFile(dir.Path("b.msg"), dump.out);
  ASSERT_EQ(RunTool({"table", "compile", "b.msg", "--output", "b.tbl"}, dir.Root()).exitCode, 0);
  EXPECT_EQ(ReadFile(dir.Path("b.tbl")), ReadFile(dir.Path("a.tbl")));
  EXPECT_EQ(RunTool({"table", "check", "b.tbl"}, dir.Root()).out,
            "b.tbl: valid header, 2 messages\n");

  // The numbers must rise through the source, so 5 after 10 is refused. The message gives both
  // lines, and no partial table is left behind.
  WriteFile(dir.Path("bad.msg"), "10 5 a\n5 5 b\n");
  const ToolRun bad = RunTool({"table", "compile", "bad.msg", "-o", "bad.tbl"}, dir.Root());
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, "dizez: bad.msg:2: number 5 is out of order: it comes after 10 (line 1)\n");
  EXPECT_FALSE(FileExists(dir.Path("bad.tbl")));

  // At 11 bytes the file is shorter than the 17 a header check needs. The dump must fail before
  // printing anything, so no half-made source reaches standard output.
  WriteFile(dir.Path("junk.tbl"), "not a table");
  const ToolRun junk = RunTool({"table", "dump", "junk.tbl"}, dir.Root());
  EXPECT_EQ(junk.exitCode, 1);
  EXPECT_EQ(junk.out, "");
  EXPECT_EQ(junk.err.rfind("dizez: junk.tbl: no valid header record", 0), 0u) << junk.err;
}

}  // namespace
