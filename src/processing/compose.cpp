// The message-box text of one error: the level's band (closing literal and
// box style), the number or developer prefix, measured once and built in one
// global block.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "processing/processing.h"
#include "record/decimal.h"
#include "record/errctl.h"
#include "record/hoststr.h"
#include "record/severity.h"
#include "record/textcut.h"
#include "win/desktop.h"

namespace {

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

}  // namespace

void ComposeMessage(HCTL hctl, int16_t level) {
  const SeverityBand& band = BandForLevel(level);

  // The message text stays valid while no string is created or released.
  const char* message = StringPropertyText(hctl, kOffErrorMessage);
  const bool literalOn = ErrCtl(hctl)->MessageLiteral != 0;
  const bool displayNumber = ErrCtl(hctl)->DisplayNumber != 0;
  const bool developerMode = ErrCtl(hctl)->DeveloperMode != 0;

  char number[kDecimalCapacity];
  char line[kDecimalCapacity];
  Pieces pieces;
  if (developerMode) {
    const char* module = StringPropertyText(hctl, kOffErrorModule);
    const char* procedure = StringPropertyText(hctl, kOffErrorProcedure);
    AddText(&pieces, kLabelNumber);
    Add(&pieces, number, FormatDecimal(ErrCtl(hctl)->ErrorNumber, number));
    AddText(&pieces, kLineEnd);
    AddText(&pieces, kLabelLine);
    Add(&pieces, line, FormatDecimal(ErrCtl(hctl)->ErrorLine, line));
    AddText(&pieces, kLineEnd);
    AddText(&pieces, kLabelModule);
    Add(&pieces, module, CharacterCut(module, kNameCut));
    AddText(&pieces, kLineEnd);
    AddText(&pieces, kLabelProcedure);
    Add(&pieces, procedure, CharacterCut(procedure, kNameCut));
    AddText(&pieces, kBlankLine);
  } else if (displayNumber) {
    AddText(&pieces, kLabelNumber);
    Add(&pieces, number, FormatDecimal(ErrCtl(hctl)->ErrorNumber, number));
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
  ErrCtl(hctl)->ErrorBoxParameters = band.Style();
}
