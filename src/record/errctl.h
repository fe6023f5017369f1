// ErrCtlData, the per-control instance record in which every property value
// lives, and the property list positions. The host allocates the record
// (zero-filled) and reads every value straight from its offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/vbapi.h"

#pragma pack(push, 1)
// Fixes where each property of a control lives, and names it in up to three ways: as a struct
// member, as a kOff byte offset for string handles, and as a kPos position in the host's property
// list. Code that works on numbers goes through ErrCtl and a member; the string helpers take an
// offset, so one routine serves every string property. The asserts tie members to offsets, and
// model.cpp builds its property descriptions from both. Adding or moving a field therefore means
// changing the struct, the size, the offsets, the asserts and the property list together.
struct ErrCtlData {
  int16_t ErrorNumber;         // 0
  int32_t ErrorLine;           // 2
  HSZ ErrorTableName;          // 6
  HSZ ErrorLogName;            // 10
  HSZ ErrorLogText;            // 14
  HSZ ErrorMessage;            // 18
  int16_t ErrorBoxParameters;  // 22
  int16_t ErrorBoxResponse;    // 24
  HSZ ErrorBoxTitle;           // 26
  HSZ ErrorProcedure;          // 30
  HSZ ErrorMessageVB;          // 34
  HSZ ErrorEXEName;            // 38
  HSZ ErrorUserID;             // 42
  HSZ ErrorModule;             // 46
  int16_t ErrorLevel;          // 50
  int16_t ErrorLevelOVD;       // 52
  int16_t ErrorResult;         // 54
  int16_t ErrorMemoryEnabled;  // 56
  int16_t LogOnly;             // 58
  HSZ About;                   // 60, the "About..." property
  int16_t MessageLiteral;      // 64
  int16_t LogEnabled;          // 66
  int16_t BypassLog;           // 68
  int16_t TableEnabled;        // 70
  // The only one-byte field: it pushes every later field to an odd offset (72 + 1 = 73), which
  // holds only because the struct is packed to 1. With default alignment the compiler would insert
  // padding and the offsets would no longer match.
  uint8_t LogFormat;           // 72
  HSZ UserLogTitle1;           // 73
  HSZ UserLogField1;           // 77
  HSZ UserLogTitle2;           // 81
  HSZ UserLogField2;           // 85
  HSZ UserLogTitle3;           // 89
  HSZ UserLogField3;           // 93
  HSZ UserLogTitle4;           // 97
  HSZ UserLogField4;           // 101
  HSZ UserLogTitle5;           // 105
  HSZ UserLogField5;           // 109
  int16_t DisplayNumber;       // 113
  int16_t DeveloperMode;       // 115
};
#pragma pack(pop)

// The last field starts at 115 and takes two bytes, which gives 117.
constexpr size_t kErrCtlDataSize = 117;
// Catches a field appended after DeveloperMode, which would leave all the offset checks below
// intact.
static_assert(sizeof(ErrCtlData) == kErrCtlDataSize, "ErrCtlData is 117 bytes");

// Byte offsets of the string properties, for the host-string helpers.
enum : uint16_t {
  // Only fields of type HSZ belong in this list: the helpers copy a whole handle from the offset
  // and may pass it to VBDestroyHsz, so the offset of a number would release a handle that was
  // never created.
  kOffErrorTableName = 6,
  kOffErrorLogName = 10,
  kOffErrorLogText = 14,
  kOffErrorMessage = 18,
  kOffErrorBoxTitle = 26,
  kOffErrorProcedure = 30,
  kOffErrorMessageVB = 34,
  kOffErrorEXEName = 38,
  kOffErrorUserID = 42,
  kOffErrorModule = 46,
  kOffAbout = 60,
  kOffUserLogTitle1 = 73,
  kOffUserLogField1 = 77,
  kOffUserLogTitle2 = 81,
  kOffUserLogField2 = 85,
  kOffUserLogTitle3 = 89,
  kOffUserLogField3 = 93,
  kOffUserLogTitle4 = 97,
  kOffUserLogField4 = 101,
  kOffUserLogTitle5 = 105,
  kOffUserLogField5 = 109,
};

// The five user log title and field pairs, in the order the log entries
// show them and the reset puts them back.
struct UserLogPair {
  // Both members are byte offsets into the record, not handles; the text is found by reading the
  // handle stored there.
  uint16_t title;
  uint16_t field;
};
// reset.cpp keeps its own table of these strings and asserts that it has two entries for each pair
// here, so a new pair has to be added in both places. That assert compares counts, not order.
inline constexpr UserLogPair kUserLogPairs[] = {
    {kOffUserLogTitle1, kOffUserLogField1}, {kOffUserLogTitle2, kOffUserLogField2},
    {kOffUserLogTitle3, kOffUserLogField3}, {kOffUserLogTitle4, kOffUserLogField4},
    {kOffUserLogTitle5, kOffUserLogField5},
};

// Numeric fields are checked against plain numbers because they have no kOff name; string fields
// are checked against the constant that the helpers use.
static_assert(offsetof(ErrCtlData, ErrorNumber) == 0);
static_assert(offsetof(ErrCtlData, ErrorLine) == 2);
static_assert(offsetof(ErrCtlData, ErrorTableName) == kOffErrorTableName);
static_assert(offsetof(ErrCtlData, ErrorLogName) == kOffErrorLogName);
static_assert(offsetof(ErrCtlData, ErrorLogText) == kOffErrorLogText);
static_assert(offsetof(ErrCtlData, ErrorMessage) == kOffErrorMessage);
static_assert(offsetof(ErrCtlData, ErrorBoxParameters) == 22);
static_assert(offsetof(ErrCtlData, ErrorBoxResponse) == 24);
static_assert(offsetof(ErrCtlData, ErrorBoxTitle) == kOffErrorBoxTitle);
static_assert(offsetof(ErrCtlData, ErrorProcedure) == kOffErrorProcedure);
static_assert(offsetof(ErrCtlData, ErrorMessageVB) == kOffErrorMessageVB);
static_assert(offsetof(ErrCtlData, ErrorEXEName) == kOffErrorEXEName);
static_assert(offsetof(ErrCtlData, ErrorUserID) == kOffErrorUserID);
static_assert(offsetof(ErrCtlData, ErrorModule) == kOffErrorModule);
static_assert(offsetof(ErrCtlData, ErrorLevel) == 50);
static_assert(offsetof(ErrCtlData, ErrorLevelOVD) == 52);
static_assert(offsetof(ErrCtlData, ErrorResult) == 54);
static_assert(offsetof(ErrCtlData, ErrorMemoryEnabled) == 56);
static_assert(offsetof(ErrCtlData, LogOnly) == 58);
static_assert(offsetof(ErrCtlData, About) == kOffAbout);
static_assert(offsetof(ErrCtlData, MessageLiteral) == 64);
static_assert(offsetof(ErrCtlData, LogEnabled) == 66);
static_assert(offsetof(ErrCtlData, BypassLog) == 68);
static_assert(offsetof(ErrCtlData, TableEnabled) == 70);
static_assert(offsetof(ErrCtlData, LogFormat) == 72);
static_assert(offsetof(ErrCtlData, UserLogTitle1) == kOffUserLogTitle1);
static_assert(offsetof(ErrCtlData, UserLogField1) == kOffUserLogField1);
static_assert(offsetof(ErrCtlData, UserLogTitle2) == kOffUserLogTitle2);
static_assert(offsetof(ErrCtlData, UserLogField2) == kOffUserLogField2);
static_assert(offsetof(ErrCtlData, UserLogTitle3) == kOffUserLogTitle3);
static_assert(offsetof(ErrCtlData, UserLogField3) == kOffUserLogField3);
static_assert(offsetof(ErrCtlData, UserLogTitle4) == kOffUserLogTitle4);
static_assert(offsetof(ErrCtlData, UserLogField4) == kOffUserLogField4);
static_assert(offsetof(ErrCtlData, UserLogTitle5) == kOffUserLogTitle5);
static_assert(offsetof(ErrCtlData, UserLogField5) == kOffUserLogField5);
static_assert(offsetof(ErrCtlData, DisplayNumber) == 113);
static_assert(offsetof(ErrCtlData, DeveloperMode) == 115);

// Property list positions (also the wParam of property messages).
enum : uint16_t {
  // Positions 0 to 5 are standard properties with no field in this record, so the control's own
  // start at 6.
  kPosEnabled = 5,  // the host's standard property the trigger reads
  kPosErrorNumber = 6,
  kPosErrorLine = 7,
  kPosErrorTableName = 8,
  kPosErrorLogName = 9,
  kPosErrorLogText = 10,
  kPosErrorMessage = 11,
  kPosErrorBoxParameters = 12,
  kPosErrorBoxResponse = 13,
  kPosErrorBoxTitle = 14,
  kPosErrorProcedure = 15,
  kPosErrorMessageVB = 16,
  kPosErrorEXEName = 17,
  kPosErrorUserID = 18,
  kPosErrorModule = 19,
  kPosErrorLevel = 20,
  kPosErrorLevelOVD = 21,
  kPosErrorResult = 22,
  kPosErrorMemoryEnabled = 23,
  kPosLogOnly = 24,
  kPosAbout = 25,
  kPosMessageLiteral = 26,
  kPosLogEnabled = 27,
  kPosBypassLog = 28,
  kPosTableEnabled = 29,
  kPosLogFormat = 30,
  // Titles and fields alternate from here to 40, and only the two ends are named: title n is at 31
  // + 2 * (n - 1) and its field one further, so UserLogTitle3 is at 35 and UserLogField3 at 36.
  kPosUserLogTitle1 = 31,
  kPosUserLogField5 = 40,
  kPosDisplayNumber = 41,
  kPosDeveloperMode = 42,
  // Counts positions 0 to 42. The array in model.cpp is one longer, for the entry that ends the
  // list.
  kPropertyCount = 43,
};

// The control's record, fetched afresh from the host. Valid until the next
// host call that creates a string or fires an event.
inline ErrCtlData* ErrCtl(HCTL hctl) {
  return static_cast<ErrCtlData*>(VBDerefControl(hctl));
}
