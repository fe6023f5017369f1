// The control's model as the host reads it once registered: the property
// list row for row, the standard positions, the model record and the events.
#include <cstring>
#include <string>
#include <vector>

#include "errctl_fixture.h"

namespace {

using dizez::PropertyType;
using errctl_test::ErrCtlTest;

// How a property may be used: listed at design time, read at run time, written at run time.
// RulesOf turns each value into those three answers.
enum class Access { DesignRun, Run, RunReadOnly, RunWriteOnly, DesignOnly, None };

// One expected row of the property list. The position indexes both the host's list and
// kErrCtlProperties, the offset is in bytes from the start of the record, and the flags are the
// whole word, data type included.
struct PropertyRow {
  int position;
  const char* name;
  PropertyType type;
  uint16_t offset;
  uint32_t flags;
  Access access;
};

constexpr PropertyType S = PropertyType::String;
constexpr PropertyType I = PropertyType::Short;
constexpr PropertyType L = PropertyType::Long;
constexpr PropertyType B = PropertyType::Bool;
constexpr PropertyType E = PropertyType::Enum;

// Offsets leave no gaps: strings and longs take four bytes, shorts and bools two, the enum one.
// LogFormat at 72 is thus followed by 73, and DeveloperMode at 115 ends the record at 117. Access
// follows the flags: in these rows 0x0800 goes with absence from the design list, 0x1000 with no
// run-time writing and 0x02000000 with no run-time reading. ErrorMessage, 0x02013E01, has all
// three and so allows nothing.
const PropertyRow kRows[] = {
    {6, "ErrorNumber", I, 0, 0x00012C02, Access::Run},
    {7, "ErrorLine", L, 2, 0x00012C03, Access::Run},
    {8, "ErrorTableName", S, 6, 0x00012601, Access::DesignRun},
    {9, "ErrorLogName", S, 10, 0x00012601, Access::DesignRun},
    {10, "ErrorLogText", S, 14, 0x00012E01, Access::Run},
    {11, "ErrorMessage", S, 18, 0x02013E01, Access::None},
    {12, "ErrorBoxParameters", I, 22, 0x02013C02, Access::None},
    {13, "ErrorBoxResponse", I, 24, 0x00013C02, Access::RunReadOnly},
    {14, "ErrorBoxTitle", S, 26, 0x00012601, Access::DesignRun},
    {15, "ErrorProcedure", S, 30, 0x00012E01, Access::Run},
    {16, "ErrorMessageVB", S, 34, 0x02012E01, Access::RunWriteOnly},
    {17, "ErrorEXEName", S, 38, 0x00013E01, Access::RunReadOnly},
    {18, "ErrorUserID", S, 42, 0x00012E01, Access::Run},
    {19, "ErrorModule", S, 46, 0x00012E01, Access::Run},
    {20, "ErrorLevel", I, 50, 0x00013C02, Access::RunReadOnly},
    {21, "ErrorLevelOVD", I, 52, 0x00012C02, Access::Run},
    {22, "ErrorResult", I, 54, 0x00013C02, Access::RunReadOnly},
    {23, "ErrorMemoryEnabled", B, 56, 0x00012404, Access::DesignRun},
    {24, "LogOnly", B, 58, 0x02012C04, Access::RunWriteOnly},
    {25, "About...", S, 60, 0x02013601, Access::DesignOnly},
    {26, "MessageLiteral", B, 64, 0x00012404, Access::DesignRun},
    {27, "LogEnabled", B, 66, 0x00012404, Access::DesignRun},
    {28, "BypassLog", B, 68, 0x00012C04, Access::Run},
    {29, "TableEnabled", B, 70, 0x00012404, Access::DesignRun},
    {30, "LogFormat", E, 72, 0x00012406, Access::DesignRun},
    {31, "UserLogTitle1", S, 73, 0x00012E01, Access::Run},
    {32, "UserLogField1", S, 77, 0x00012E01, Access::Run},
    {33, "UserLogTitle2", S, 81, 0x00012E01, Access::Run},
    {34, "UserLogField2", S, 85, 0x00012E01, Access::Run},
    {35, "UserLogTitle3", S, 89, 0x00012E01, Access::Run},
    {36, "UserLogField3", S, 93, 0x00012E01, Access::Run},
    {37, "UserLogTitle4", S, 97, 0x00012E01, Access::Run},
    {38, "UserLogField4", S, 101, 0x00012E01, Access::Run},
    {39, "UserLogTitle5", S, 105, 0x00012E01, Access::Run},
    {40, "UserLogField5", S, 109, 0x00012E01, Access::Run},
    {41, "DisplayNumber", B, 113, 0x00012404, Access::DesignRun},
    {42, "DeveloperMode", B, 115, 0x00012404, Access::DesignRun},
};

struct Rules {
  // The order matters, because RulesOf fills these by position: {true, false, false} means listed
  // at design time and neither readable nor writable at run time.
  bool design, read, write;
};

// There is no default case, so a compiler that checks switches over enums can point out an Access
// value added without its rules. None leaves the switch and gets the refusal of all three.
Rules RulesOf(Access access) {
  switch (access) {
    case Access::DesignOnly:
      return {true, false, false};
    case Access::DesignRun:
      return {true, true, true};
    case Access::Run:
      return {false, true, true};
    case Access::RunReadOnly:
      return {false, true, false};
    case Access::RunWriteOnly:
      return {false, false, true};
    case Access::None:
      break;
  }
  return {false, false, false};
}

// Gives the type code expected in the masked part of the flags, so that the type column and the
// flags column of kRows are checked against each other. Enum takes the return after the switch.
uint8_t DataTypeOf(PropertyType type) {
  switch (type) {
    case PropertyType::String:
      return DT_HSZ;
    case PropertyType::Short:
      return DT_SHORT;
    case PropertyType::Long:
      return DT_LONG;
    case PropertyType::Bool:
      return DT_BOOL;
    case PropertyType::Enum:
      break;
  }
  return DT_ENUM;
}

TEST_F(ErrCtlTest, HostListsEveryOwnPropertyAsTheModelDescribesIt) {
  const auto properties = Place(dizez::Mode::Design).Properties();
  // This must stop the test on a mismatch, since the loop below indexes the list by position
  // without a further check.
  ASSERT_EQ(properties.size(), size_t{kPropertyCount});
  for (const PropertyRow& row : kRows) {
    SCOPED_TRACE(row.name);
    const dizez::PropertyInfo& info = properties[static_cast<size_t>(row.position)];
    EXPECT_EQ(info.position, row.position);
    EXPECT_EQ(info.name, row.name);
    EXPECT_EQ(info.type, row.type);
    EXPECT_FALSE(info.standard);
    EXPECT_EQ(info.flags, row.flags);
    const Rules rules = RulesOf(row.access);
    // The run-time rules can be checked although the task is in design mode: they come with the
    // property's description and do not depend on the current mode.
    EXPECT_EQ(info.inDesignList, rules.design);
    EXPECT_EQ(info.runtimeReadable, rules.read);
    EXPECT_EQ(info.runtimeWritable, rules.write);
    // Saving is separate from access: even properties that are in no design list, or that cannot
    // be used at all, are marked as saved.
    EXPECT_TRUE(info.saved);

    // The description behind it, as registered.
    const PROPLISTENTRY& entry = kErrCtlProperties[row.position];
    ASSERT_NE(entry.info, nullptr);
    // An own property has a description and a zero standard code; a standard property has it the
    // other way round.
    EXPECT_EQ(entry.standard, 0);
    EXPECT_STREQ(entry.info->name, row.name);
    EXPECT_EQ(entry.info->offset, row.offset);
    EXPECT_EQ(entry.info->flags, row.flags);
    EXPECT_EQ(entry.info->flags & PF_DATATYPE_MASK, DataTypeOf(row.type));
    EXPECT_EQ(entry.info->bitInfo, 0);
    EXPECT_EQ(entry.info->defaultValue, 0);
    // LogFormat is the one enum row, and its list has a test of its own below. The other rows must
    // carry no list at all.
    if (row.type != PropertyType::Enum) {
      EXPECT_EQ(entry.info->enumList, nullptr);
      EXPECT_EQ(entry.info->enumMax, 0);
      EXPECT_TRUE(info.enumList.empty());
    }
  }
}

TEST_F(ErrCtlTest, LogFormatOffersTextAndCommaDelimited) {
  const dizez::PropertyInfo info = Place(dizez::Mode::Design).Property("LogFormat");
  EXPECT_EQ(info.enumList, (std::vector<std::string>{"0 - Text", "1 - Comma Delimited"}));
  // The maximum is the highest value that can be chosen, not the number of entries: two entries
  // give 1.
  EXPECT_EQ(info.enumMax, 1);

  // The list as laid out for the host: entries ended by a zero byte, then an
  // empty entry.
  const PROPINFO* logFormat = kErrCtlProperties[kPosLogFormat].info;
  // An octal escape takes at most three digits, so \0001 is a zero byte followed by the character
  // 1. The written \000 ends the second entry, and the literal's own terminator serves as the
  // empty entry that closes the list.
  const char expected[] = "0 - Text\0001 - Comma Delimited\000";
  ASSERT_NE(logFormat->enumList, nullptr);
  // The comparison goes by size because a string comparison would stop at the first zero byte. It
  // covers 30 bytes: 8 and 19 of text, a zero after each, and the closing zero.
  EXPECT_EQ(std::memcmp(logFormat->enumList, expected, sizeof expected), 0);
}

TEST_F(ErrCtlTest, FirstSixPositionsAreTheHostsStandardProperties) {
  struct Standard {
    int16_t code;
    const char* name;
  };
  // The index in this table is the position in the property list, so the order of the rows is part
  // of what is checked.
  const Standard kStandard[] = {{-1, "Name"}, {-2, "Index"}, {-37, "Left"},
                                {-38, "Top"}, {-26, "Tag"},  {-10, "Enabled"}};
  const auto properties = Place(dizez::Mode::Design).Properties();
  for (size_t position = 0; position < std::size(kStandard); ++position) {
    SCOPED_TRACE(position);
    EXPECT_EQ(kErrCtlProperties[position].standard, kStandard[position].code);
    EXPECT_EQ(kErrCtlProperties[position].info, nullptr);
    EXPECT_TRUE(properties[position].standard);
    EXPECT_EQ(properties[position].name, kStandard[position].name);
  }
  // The list ends with a zero entry right after position 42.
  EXPECT_EQ(kErrCtlProperties[kPropertyCount].standard, 0);
  // Both fields must be zero to mark the end. Standard entries also have a null description and
  // own entries also have a zero code, so neither field alone would tell the end from a real
  // entry.
  EXPECT_EQ(kErrCtlProperties[kPropertyCount].info, nullptr);
}

// Runs without the fixture, since the model is constant data and needs no host or placed control.
TEST(ErrCtlModel, RecordHoldsTheControlsClassValues) {
  const MODEL& model = kErrCtlModel;
  EXPECT_EQ(model.version, 0x0300);
  EXPECT_EQ(model.flags, 0x000000A0u);
  EXPECT_EQ(model.controlProc, &JXERRCTLPROC);
  EXPECT_EQ(model.classStyle, 3);
  EXPECT_EQ(model.windowStyle, 0u);
  // The last field, DeveloperMode, starts at 115 and takes two bytes, which gives 117. A field
  // added to the record changes this size as well as the rows above.
  EXPECT_EQ(model.recordSize, 117);
  EXPECT_EQ(model.bitmapId, 8000);
  EXPECT_STREQ(model.defaultName, "DIzez");
  EXPECT_STREQ(model.className, "DIzez");
  EXPECT_EQ(model.parentClassName, nullptr);
  EXPECT_EQ(model.properties, kErrCtlProperties);
  EXPECT_EQ(model.events, kErrCtlEvents);
  // The default and value properties are positions in the property list: 9 is ErrorLogName and 6
  // is ErrorNumber. Inserting a property before them would shift both.
  EXPECT_EQ(model.defaultProperty, 9);
  EXPECT_EQ(model.defaultEvent, 0);
  EXPECT_EQ(model.valueProperty, 6);
  EXPECT_EQ(model.controlVersion, 0);
}

TEST(ErrCtlModel, EventsAreErrorTrapAndErrorLogSet) {
  const EVENTINFO* trap = kErrCtlEvents[kEventErrorTrap];
  ASSERT_NE(trap, nullptr);
  EXPECT_STREQ(trap->name, "ErrorTrap");
  EXPECT_EQ(trap->paramCount, 4);
  // Four parameters take eight words, two for each.
  EXPECT_EQ(trap->paramWords, 8);
  ASSERT_NE(trap->paramTypes, nullptr);
  // The types stand in the same order as the names in the profile text below, so the two must be
  // changed together: the third, ET_SD, belongs to the string ErrorMessage.
  EXPECT_EQ(std::vector<int16_t>(trap->paramTypes, trap->paramTypes + 4),
            (std::vector<int16_t>{ET_I2, ET_I2, ET_SD, ET_I2}));
  EXPECT_STREQ(trap->paramProfile,
               "ErrorNumber As Integer, ErrorLevel As Integer, ErrorMessage As String, "
               "ErrorAction As Integer");
  EXPECT_EQ(trap->flags, 0u);

  const EVENTINFO* logSet = kErrCtlEvents[kEventErrorLogSet];
  ASSERT_NE(logSet, nullptr);
  EXPECT_STREQ(logSet->name, "ErrorLogSet");
  EXPECT_EQ(logSet->paramCount, 0);
  EXPECT_EQ(logSet->paramWords, 0);
  EXPECT_EQ(logSet->flags, 0u);

  // A null pointer ends the event list after its two entries.
  EXPECT_EQ(kErrCtlEvents[2], nullptr);
}

}  // namespace
