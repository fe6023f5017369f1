// ResetErrorProperties: the per-error properties back to their starting
// values, with every handle it replaces released and none leaked.
#include <cstring>
#include <string>
#include <vector>

#include "errctl_fixture.h"
#include "vbhost/testing.h"

namespace {

using dizez::Host;
using errctl_test::ErrCtlTest;

constexpr size_t kResetStrings = 15;  // five texts, five titles, five fields
constexpr char kTitle[] = "User Log Field:";

struct StringReset {
  uint16_t offset;
  uint16_t position;
  const char* text;
};
const StringReset kStringResets[] = {
    {kOffErrorMessage, 11, ""},  {kOffErrorProcedure, 15, ""},
    {kOffErrorLogText, 10, ""},  {kOffErrorMessageVB, 16, ""},
    {kOffErrorModule, 19, ""},   {kOffUserLogTitle1, 31, kTitle},
    {kOffUserLogField1, 32, ""}, {kOffUserLogTitle2, 33, kTitle},
    {kOffUserLogField2, 34, ""}, {kOffUserLogTitle3, 35, kTitle},
    {kOffUserLogField3, 36, ""}, {kOffUserLogTitle4, 37, kTitle},
    {kOffUserLogField4, 38, ""}, {kOffUserLogTitle5, 39, kTitle},
    {kOffUserLogField5, 40, ""},
};
static_assert(std::size(kStringResets) == kResetStrings);

TEST_F(ErrCtlTest, ResetOfAZeroRecordCreatesFifteenHandlesAndReleasesNone) {
  // Give the handles of the per-error strings back and leave zeroes, as in
  // the record the host hands over for a new control.
  for (const StringReset& reset : kStringResets) {
    VBDestroyHsz(HandleAt(reset.offset));
    const HSZ none = 0;
    std::memcpy(static_cast<char*>(VBDerefControl(Handle())) + reset.offset, &none, sizeof none);
  }
  const size_t before = dizez::diag::LiveStrings();
  const size_t faults = dizez::diag::Faults();
  ResetErrorProperties(Handle());
  EXPECT_EQ(dizez::diag::LiveStrings() - before, kResetStrings);
  EXPECT_EQ(dizez::diag::Faults(), faults) << dizez::diag::LastFault();
  for (const StringReset& reset : kStringResets) {
    SCOPED_TRACE(reset.position);
    EXPECT_NE(HandleAt(reset.offset), 0u);
    EXPECT_EQ(Text(reset.offset), reset.text);
  }
}

TEST_F(ErrCtlTest, ANewControlReadsTheResetValues) {
  // At design time the host sets nothing after creation: what the control
  // reads is what its creation gave it.
  Place(dizez::Mode::Design);
  for (const StringReset& reset : kStringResets) {
    SCOPED_TRACE(reset.position);
    EXPECT_EQ(Text(reset.offset), reset.text);
  }
  const ErrCtlData record = Record();
  EXPECT_EQ(+record.ErrorLevelOVD, 0);
  EXPECT_EQ(+record.LogOnly, 0);
  EXPECT_EQ(+record.BypassLog, 0);
}

TEST_F(ErrCtlTest, ResetPutsPerErrorValuesBackAndKeepsTheRest) {
  Place(dizez::Mode::Run);
  for (const StringReset& reset : kStringResets) SetText(reset.position, "set by the application");
  SetRaw(kPosErrorLevelOVD, 45);
  SetRaw(kPosBypassLog, -1);
  SetRaw(kPosErrorLine, 1200);
  SetText(kPosErrorUserID, "operator 7");
  SetText(kPosErrorLogName, "orders.log");
  SetText(kPosErrorBoxTitle, "Orders");
  SetRaw(kPosLogFormat, 1);
  SetRaw(kPosLogEnabled, -1);
  // LogOnly cannot be stored non-zero without a pass; write it as the
  // host's record would hold it.
  ErrCtl(Handle())->LogOnly = -1;
  const ErrCtlData before = Record();

  const size_t live = dizez::diag::LiveStrings();
  ResetErrorProperties(Handle());
  EXPECT_EQ(dizez::diag::LiveStrings(), live);

  for (const StringReset& reset : kStringResets) {
    SCOPED_TRACE(reset.position);
    EXPECT_EQ(Text(reset.offset), reset.text);
  }
  const ErrCtlData after = Record();
  EXPECT_EQ(+after.ErrorLevelOVD, 0);
  EXPECT_EQ(+after.LogOnly, 0);
  EXPECT_EQ(+after.BypassLog, 0);
  EXPECT_EQ(+after.ErrorLine, 1200);
  EXPECT_EQ(+after.ErrorUserID, +before.ErrorUserID);
  EXPECT_EQ(+after.ErrorLogName, +before.ErrorLogName);
  EXPECT_EQ(+after.ErrorBoxTitle, +before.ErrorBoxTitle);
  EXPECT_EQ(+after.ErrorTableName, +before.ErrorTableName);
  EXPECT_EQ(+after.ErrorEXEName, +before.ErrorEXEName);
  EXPECT_EQ(+after.LogFormat, 1);
  EXPECT_EQ(+after.LogEnabled, -1);
  EXPECT_EQ(Text(kOffErrorUserID), "operator 7");
}

// A string that already holds its starting text keeps its handle; one that
// an error set gets a new one with the starting text.
TEST_F(ErrCtlTest, ResetReplacesOnlyTheStringsThatChanged) {
  dizez::Control& control = Place(dizez::Mode::Run);
  control.Set("UserLogTitle2", std::string("Order number:"));
  control.Set("ErrorModule", std::string("frmOrder"));
  std::vector<HSZ> before;
  for (const StringReset& reset : kStringResets) before.push_back(HandleAt(reset.offset));
  const size_t faults = dizez::diag::Faults();
  ResetErrorProperties(Handle());
  EXPECT_EQ(dizez::diag::Faults(), faults) << dizez::diag::LastFault();
  for (size_t i = 0; i < std::size(kStringResets); ++i) {
    const StringReset& reset = kStringResets[i];
    SCOPED_TRACE(reset.position);
    EXPECT_EQ(Text(reset.offset), reset.text);
    const bool changed = reset.offset == kOffUserLogTitle2 || reset.offset == kOffErrorModule;
    if (!changed) {
      EXPECT_EQ(HandleAt(reset.offset), before[i]);
    }
  }
}

TEST_F(ErrCtlTest, ATitleGivenForOneErrorIsBackForTheNext) {
  dizez::Control& control = Place(dizez::Mode::Run);
  control.Set("UserLogTitle2", std::string("Order number:"));
  ASSERT_EQ(std::get<std::string>(control.Get("UserLogTitle2")), "Order number:");
  ResetErrorProperties(Handle());
  EXPECT_EQ(std::get<std::string>(control.Get("UserLogTitle2")), kTitle);
}

TEST_F(ErrCtlTest, RepeatedResetsLeakNoHandle) {
  Place(dizez::Mode::Design);
  const size_t live = dizez::diag::LiveStrings();
  const size_t faults = dizez::diag::Faults();
  for (int i = 0; i < 50; ++i) ResetErrorProperties(Handle());
  EXPECT_EQ(dizez::diag::LiveStrings(), live);
  EXPECT_EQ(dizez::diag::Faults(), faults) << dizez::diag::LastFault();
  // The design-time About... text is not a per-error property.
  EXPECT_EQ(Text(kOffAbout), "Click on '...' for About Box.");
}

}  // namespace
