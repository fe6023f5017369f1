// The message-box text of one error: the level's band (closing literal and
// box style), the number or developer prefix, measured once and built in one
// global block.
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "processing/processing.h"
#include "record/errctl.h"
#include "record/hoststr.h"
#include "record/textcut.h"
#include "win/desktop.h"

namespace {

// The closing literals; each stands one blank line below the message.
constexpr char kLiteralInformational[] =
    "\r\n\r\nThis is an application Informational message:\r\n"
    "This application will continue as normal.";
constexpr char kLiteralWarning[] =
    "\r\n\r\nThis is an application warning message:\r\n"
    "Do you wish to continue with this application?";
constexpr char kLiteralUser[] =
    "\r\n\r\nThis is an application user message:\r\n"
    "Choose Ignore to continue, Retry to try process\r\n"
    "again, or Abort to terminate this application.";
constexpr char kLiteralUncorrectable[] =
    "\r\n\r\nThis is an uncorrectable application message:\r\n"
    "This application will terminate!";
constexpr char kLiteralExplicitResult[] =
    "\r\n\r\n**No message has been presented to the application user.\r\n"
    "  This is an Explicit Application Defined Result Message.";

constexpr size_t kInformationalLength = sizeof kLiteralInformational - 1;
constexpr size_t kWarningLength = sizeof kLiteralWarning - 1;
constexpr size_t kUserLength = sizeof kLiteralUser - 1;
constexpr size_t kUncorrectableLength = sizeof kLiteralUncorrectable - 1;
constexpr size_t kExplicitResultLength = sizeof kLiteralExplicitResult - 1;
static_assert(kInformationalLength == 92 && kWarningLength == 91 && kUserLength == 137 &&
              kUncorrectableLength == 83 && kExplicitResultLength == 119);

// Box styles, as the system message box takes them.
constexpr int16_t kStyleStop = static_cast<int16_t>(MB_OK | MB_ICONSTOP);
constexpr int16_t kStyleInformation = static_cast<int16_t>(MB_OK | MB_ICONINFORMATION);
constexpr int16_t kStyleWarning = static_cast<int16_t>(MB_YESNO | MB_ICONEXCLAMATION);
constexpr int16_t kStyleUser =
    static_cast<int16_t>(MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION | MB_DEFBUTTON3);
static_assert(kStyleStop == 16 && kStyleInformation == 64 && kStyleWarning == 52 &&
              kStyleUser == 562);

// One band of levels, lowest and highest level included.
struct Band {
  int16_t lowest;
  int16_t highest;
  const char* literal;
  size_t literalLength;
  int16_t style;
};

// In ascending order, covering every 16-bit level.
constexpr Band kBands[] = {
    {INT16_MIN, -1, kLiteralUncorrectable, kUncorrectableLength, kStyleStop},
    {0, 0, kLiteralInformational, kInformationalLength, kStyleStop},
    {1, 10, kLiteralInformational, kInformationalLength, kStyleInformation},
    {11, 20, kLiteralWarning, kWarningLength, kStyleWarning},
    {21, 30, kLiteralUser, kUserLength, kStyleUser},
    {31, 59, kLiteralUncorrectable, kUncorrectableLength, kStyleStop},
    {60, 99, kLiteralExplicitResult, kExplicitResultLength, kStyleStop},
    {100, INT16_MAX, kLiteralUncorrectable, kUncorrectableLength, kStyleStop},
};

const Band& BandForLevel(int16_t level) {
  for (const Band& band : kBands) {
    if (level >= band.lowest && level <= band.highest) return band;
  }
  return kBands[0];  // not reached: the bands cover every level
}

// Labels of the prefixes, each ending in one blank.
constexpr char kLabelNumber[] = "Message Number: ";
constexpr char kLabelLine[] = "Line Number: ";
constexpr char kLabelModule[] = "Module Name: ";
constexpr char kLabelProcedure[] = "Procedure Name: ";
constexpr char kLineEnd[] = "\r\n";
constexpr char kBlankLine[] = "\r\n\r\n";

// Module and procedure names show at most this many characters.
constexpr size_t kNameCut = 60;
// The composed length is a 16-bit count: a longer text loses the end of its
// message part (never half a character), so that the prefix and the
// literal are always shown.
constexpr size_t kMaxComposedLength = 0xFFFF;
// Room for a signed 32-bit number in decimal, its sign and a terminator.
constexpr size_t kNumberRoom = 12;

// One piece of the composed text.
struct Piece {
  const char* text;
  size_t length;
};

// The prefix, message and literal: at most four labelled lines, the message
// and the literal.
constexpr size_t kMaxPieces = 16;

struct Pieces {
  Piece piece[kMaxPieces];
  size_t count = 0;
  size_t length = 0;
};

void Add(Pieces* pieces, const char* text, size_t length) {
  pieces->piece[pieces->count++] = Piece{text, length};
  pieces->length += length;
}

void AddText(Pieces* pieces, const char* text) {
  Add(pieces, text, std::strlen(text));
}

// The decimal form of value, terminated, into room of kNumberRoom bytes.
void Decimal(char (&room)[kNumberRoom], int32_t value) {
  *std::to_chars(room, room + kNumberRoom - 1, value).ptr = '\0';
}

}  // namespace

int16_t BoxStyleForLevel(int16_t level) {
  return BandForLevel(level).style;
}

void ComposeMessage(HCTL hctl, int16_t level) {
  const Band& band = BandForLevel(level);

  // The message text stays valid while no string is created or released.
  const char* message = StringPropertyText(hctl, kOffErrorMessage);
  const bool literalOn = ErrCtl(hctl)->MessageLiteral != 0;
  const bool displayNumber = ErrCtl(hctl)->DisplayNumber != 0;
  const bool developerMode = ErrCtl(hctl)->DeveloperMode != 0;

  char number[kNumberRoom];
  char line[kNumberRoom];
  Pieces pieces;
  if (developerMode) {
    Decimal(number, ErrCtl(hctl)->ErrorNumber);
    Decimal(line, ErrCtl(hctl)->ErrorLine);
    const char* module = StringPropertyText(hctl, kOffErrorModule);
    const char* procedure = StringPropertyText(hctl, kOffErrorProcedure);
    AddText(&pieces, kLabelNumber);
    AddText(&pieces, number);
    AddText(&pieces, kLineEnd);
    AddText(&pieces, kLabelLine);
    AddText(&pieces, line);
    AddText(&pieces, kLineEnd);
    AddText(&pieces, kLabelModule);
    Add(&pieces, module, CharacterCut(module, kNameCut));
    AddText(&pieces, kLineEnd);
    AddText(&pieces, kLabelProcedure);
    Add(&pieces, procedure, CharacterCut(procedure, kNameCut));
    AddText(&pieces, kBlankLine);
  } else if (displayNumber) {
    Decimal(number, ErrCtl(hctl)->ErrorNumber);
    AddText(&pieces, kLabelNumber);
    AddText(&pieces, number);
    AddText(&pieces, kBlankLine);
  }
  const size_t prefixLength = pieces.length;
  const size_t literalLength = literalOn ? band.literalLength : 0;
  size_t messageLength = std::strlen(message);
  if (prefixLength + messageLength + literalLength > kMaxComposedLength) {
    messageLength = CharacterCut(message, kMaxComposedLength - prefixLength - literalLength);
  }
  Add(&pieces, message, messageLength);
  if (literalOn) Add(&pieces, band.literal, literalLength);

  const HGLOBAL block =
      GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(pieces.length + 1));
  char* text = block != 0 ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (text == nullptr) {
    if (block != 0) GlobalFree(block);
    ReplaceStringProperty(hctl, kOffErrorMessage, "");
  } else {
    char* cursor = text;
    for (size_t i = 0; i < pieces.count; ++i) {
      std::memcpy(cursor, pieces.piece[i].text, pieces.piece[i].length);
      cursor += pieces.piece[i].length;
    }
    ReplaceStringProperty(hctl, kOffErrorMessage, text);
    GlobalUnlock(block);
    GlobalFree(block);
  }
  ErrCtl(hctl)->ErrorBoxParameters = band.style;
}
