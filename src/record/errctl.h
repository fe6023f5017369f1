// ErrCtlData, the per-control instance record in which every property value
// lives, and the property list positions. The host allocates the record
// (zero-filled) and reads every value straight from its offset.
#pragma once

#include <cstddef>
#include <cstdint>

#include <iterator>

#include "host/vbapi.h"
#include "record/properties.h"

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

constexpr size_t kErrCtlDataSize = 117;
static_assert(sizeof(ErrCtlData) == kErrCtlDataSize, "ErrCtlData is 117 bytes");

// Byte offsets of the properties' values (kOffErrorNumber ...), for the
// host-string helpers and the set rows.
#define DIZEZ_OFFSET_OF(position, name, field, type, access, set, log) \
  kOff##field = offsetof(ErrCtlData, field),
enum : uint16_t { DIZEZ_OWN_PROPERTIES(DIZEZ_OFFSET_OF) };
#undef DIZEZ_OFFSET_OF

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

static_assert(offsetof(ErrCtlData, ErrorNumber) == 0);
static_assert(offsetof(ErrCtlData, ErrorLine) == 2);
static_assert(offsetof(ErrCtlData, ErrorTableName) == 6);
static_assert(offsetof(ErrCtlData, ErrorLogName) == 10);
static_assert(offsetof(ErrCtlData, ErrorLogText) == 14);
static_assert(offsetof(ErrCtlData, ErrorMessage) == 18);
static_assert(offsetof(ErrCtlData, ErrorBoxParameters) == 22);
static_assert(offsetof(ErrCtlData, ErrorBoxResponse) == 24);
static_assert(offsetof(ErrCtlData, ErrorBoxTitle) == 26);
static_assert(offsetof(ErrCtlData, ErrorProcedure) == 30);
static_assert(offsetof(ErrCtlData, ErrorMessageVB) == 34);
static_assert(offsetof(ErrCtlData, ErrorEXEName) == 38);
static_assert(offsetof(ErrCtlData, ErrorUserID) == 42);
static_assert(offsetof(ErrCtlData, ErrorModule) == 46);
static_assert(offsetof(ErrCtlData, ErrorLevel) == 50);
static_assert(offsetof(ErrCtlData, ErrorLevelOVD) == 52);
static_assert(offsetof(ErrCtlData, ErrorResult) == 54);
static_assert(offsetof(ErrCtlData, ErrorMemoryEnabled) == 56);
static_assert(offsetof(ErrCtlData, LogOnly) == 58);
static_assert(offsetof(ErrCtlData, About) == 60);
static_assert(offsetof(ErrCtlData, MessageLiteral) == 64);
static_assert(offsetof(ErrCtlData, LogEnabled) == 66);
static_assert(offsetof(ErrCtlData, BypassLog) == 68);
static_assert(offsetof(ErrCtlData, TableEnabled) == 70);
static_assert(offsetof(ErrCtlData, LogFormat) == 72);
static_assert(offsetof(ErrCtlData, UserLogTitle1) == 73);
static_assert(offsetof(ErrCtlData, UserLogField1) == 77);
static_assert(offsetof(ErrCtlData, UserLogTitle2) == 81);
static_assert(offsetof(ErrCtlData, UserLogField2) == 85);
static_assert(offsetof(ErrCtlData, UserLogTitle3) == 89);
static_assert(offsetof(ErrCtlData, UserLogField3) == 93);
static_assert(offsetof(ErrCtlData, UserLogTitle4) == 97);
static_assert(offsetof(ErrCtlData, UserLogField4) == 101);
static_assert(offsetof(ErrCtlData, UserLogTitle5) == 105);
static_assert(offsetof(ErrCtlData, UserLogField5) == 109);
static_assert(offsetof(ErrCtlData, DisplayNumber) == 113);
static_assert(offsetof(ErrCtlData, DeveloperMode) == 115);

// Property list positions (also the wParam of property messages):
// kPosErrorNumber ... kPosDeveloperMode, and the host's standard property the
// trigger reads.
#define DIZEZ_POSITION_OF(position, name, field, type, access, set, log) kPos##field = position,
enum : uint16_t {
  kPosEnabled = 5,
  DIZEZ_OWN_PROPERTIES(DIZEZ_POSITION_OF)
};
#undef DIZEZ_POSITION_OF
constexpr uint16_t kFirstOwnPosition = kPosErrorNumber;
constexpr uint16_t kLastOwnPosition = kPosDeveloperMode;
constexpr uint16_t kPropertyCount = kLastOwnPosition + 1;

// The list holds every position from the first own one to the last, in order.
#define DIZEZ_POSITION(position, name, field, type, access, set, log) position,
inline constexpr uint16_t kOwnPositions[] = {DIZEZ_OWN_PROPERTIES(DIZEZ_POSITION)};
#undef DIZEZ_POSITION
constexpr bool PositionsRunInOrder() {
  for (uint16_t k = 0; k < std::size(kOwnPositions); ++k) {
    if (kOwnPositions[k] != kFirstOwnPosition + k) return false;
  }
  return std::size(kOwnPositions) == kLastOwnPosition - kFirstOwnPosition + 1u;
}
static_assert(PositionsRunInOrder(), "the property list runs from position 6 to 42 in order");

// The control's record, fetched afresh from the host. Valid until the next
// host call that creates a string or fires an event.
inline ErrCtlData* ErrCtl(HCTL hctl) {
  return static_cast<ErrCtlData*>(VBDerefControl(hctl));
}
