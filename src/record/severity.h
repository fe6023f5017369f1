// The severity model: what a message's level makes of one error. Each band
// of levels gives the box (icon, buttons, default button), the closing
// literal below the message, whether the box beeps, and how the user's
// answer is coded into ErrorResult; beside the bands, the levels, actions
// and results the pass and the log writers agree on. Composition, the pass,
// the log writers and the reset read them here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "win/desktop.h"

// ErrorTrap's action values, as the handler leaves them.
enum : int16_t {
  ActionCancel = 0,   // nothing more: no box, no log entry
  ActionDefault = 1,  // as the level says
  ActionLogOnly = 2,  // the log entry only, which then names no answer
  ActionNoLog = 3,    // the box, but no log entry
};

// What a pass at a level does after ErrorTrap.
enum class BandOutcome : uint8_t {
  kBox,             // shows the box and codes the answer
  kExplicitResult,  // shows nothing: ErrorResult is the level itself
  kLogOnly,         // shows nothing: the entry is logged only
};

// The closing literals; each stands one blank line below the message.
inline constexpr char kLiteralInformational[] =
    "\r\n\r\nThis is an application Informational message:\r\n"
    "This application will continue as normal.";
inline constexpr char kLiteralWarning[] =
    "\r\n\r\nThis is an application warning message:\r\n"
    "Do you wish to continue with this application?";
inline constexpr char kLiteralUser[] =
    "\r\n\r\nThis is an application user message:\r\n"
    "Choose Ignore to continue, Retry to try process\r\n"
    "again, or Abort to terminate this application.";
inline constexpr char kLiteralUncorrectable[] =
    "\r\n\r\nThis is an uncorrectable application message:\r\n"
    "This application will terminate!";
inline constexpr char kLiteralExplicitResult[] =
    "\r\n\r\n**No message has been presented to the application user.\r\n"
    "  This is an Explicit Application Defined Result Message.";

// One band of levels, lowest and highest level included.
struct SeverityBand {
  int16_t lowest;
  int16_t highest;
  BandOutcome outcome;
  UINT icon;           // MB_ICONSTOP, MB_ICONINFORMATION, MB_ICONEXCLAMATION
  UINT buttons;        // MB_OK, MB_YESNO, MB_ABORTRETRYIGNORE
  UINT defaultButton;  // MB_DEFBUTTON1 to MB_DEFBUTTON3
  const char* literal;
  size_t literalLength;
  bool beeps;           // the default beep sounds as the box is shown
  bool okAcknowledges;  // OK codes as kResultAcknowledged, not by the level's digit

  // The box style as ErrorBoxParameters holds it.
  constexpr int16_t Style() const { return static_cast<int16_t>(icon | buttons | defaultButton); }
};

template <size_t N>
constexpr size_t LiteralLength(const char (&)[N]) {
  return N - 1;
}

// In ascending order, covering every 16-bit level.
inline constexpr SeverityBand kSeverityBands[] = {
    {INT16_MIN, -1, BandOutcome::kBox, MB_ICONSTOP, MB_OK, MB_DEFBUTTON1, kLiteralUncorrectable,
     LiteralLength(kLiteralUncorrectable), true, false},
    {0, 0, BandOutcome::kLogOnly, MB_ICONSTOP, MB_OK, MB_DEFBUTTON1, kLiteralInformational,
     LiteralLength(kLiteralInformational), false, false},
    {1, 10, BandOutcome::kBox, MB_ICONINFORMATION, MB_OK, MB_DEFBUTTON1, kLiteralInformational,
     LiteralLength(kLiteralInformational), true, false},
    {11, 20, BandOutcome::kBox, MB_ICONEXCLAMATION, MB_YESNO, MB_DEFBUTTON1, kLiteralWarning,
     LiteralLength(kLiteralWarning), true, false},
    {21, 30, BandOutcome::kBox, MB_ICONEXCLAMATION, MB_ABORTRETRYIGNORE, MB_DEFBUTTON3,
     kLiteralUser, LiteralLength(kLiteralUser), true, false},
    {31, 59, BandOutcome::kBox, MB_ICONSTOP, MB_OK, MB_DEFBUTTON1, kLiteralUncorrectable,
     LiteralLength(kLiteralUncorrectable), true, true},
    {60, 99, BandOutcome::kExplicitResult, MB_ICONSTOP, MB_OK, MB_DEFBUTTON1,
     kLiteralExplicitResult, LiteralLength(kLiteralExplicitResult), false, true},
    {100, INT16_MAX, BandOutcome::kBox, MB_ICONSTOP, MB_OK, MB_DEFBUTTON1, kLiteralUncorrectable,
     LiteralLength(kLiteralUncorrectable), true, true},
};

// The band of a level; every level has one.
const SeverityBand& BandForLevel(int16_t level);

// A message that is not found takes this level unless ErrorLevelOVD gives one.
constexpr int16_t kNotFoundLevel = 40;
// The highest level whose log entry names the user's answer; above it an
// entry says that no response was asked.
constexpr int16_t kHighestAnsweredLevel = 59;

// The coded answer of a shown box, as ErrorResult holds it: the button
// (IDOK to IDNO) in the units digit and the level's kind in the tens digit,
// kTensLowDigit for a level whose last digit is 1 to 5 and kTensOtherDigit
// for any other; OK in a band that acknowledges is kResultAcknowledged.
constexpr int16_t kTensLowDigit = 10;
constexpr int16_t kTensOtherDigit = 20;
constexpr int16_t kResultAcknowledged = 50;
int16_t CodeAnswer(int16_t answer, int16_t level);

// ErrorResult after a trigger that nests deeper than the passes may.
constexpr int16_t kResultNestedTooDeep = -2;
// ErrorResult after a trigger while the host's standard property at
// position 5 reads 0.
constexpr int16_t kResultNotEnabled = -1;
