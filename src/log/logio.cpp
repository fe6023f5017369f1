// The writes, the gate and the answer rule that the text and the
// comma-delimited log writers share.
#include "log/logio.h"

#include <cstring>

#include "record/errctl.h"
#include "record/severity.h"
#include "record/textcut.h"

namespace {

constexpr char kLineEnd[] = {'\r', '\n'};

}  // namespace

const char kLogOnlyText[] = "This is an Application Log Message only. No user response!";
const size_t kLogOnlyTextSize = sizeof kLogOnlyText - 1;

bool LogGateClosed(HCTL hctl) {
  const ErrCtlData* record = ErrCtl(hctl);
  if (record == nullptr) return true;
  return record->LogEnabled == 0 || record->BypassLog != 0;
}

bool LogNamesAnswer(HCTL hctl, int16_t action) {
  const ErrCtlData* record = ErrCtl(hctl);
  if (record->ErrorNumber == 0) return false;
  if (action == ActionLogOnly) return false;
  return record->ErrorLevel <= kHighestAnsweredLevel;
}

void PutPieces(LogOutput& out, const void* bytes, size_t count) {
  const char* next = static_cast<const char*>(bytes);
  // Every text of a real entry is far below one write's limit.
  do {
    const size_t piece = count < kMaxWrite ? count : kMaxWrite;
    const UINT written = _lwrite(out.file, next, static_cast<UINT>(piece));
    if (written != piece) out.failed = true;
    next += piece;
    count -= piece;
  } while (count > 0);
}

size_t TextLength(const char* text, size_t limit) {
  if (limit == kWholeText) return std::strlen(text);
  return CharacterCut(text, limit);
}

void PutText(LogOutput& out, const char* text, size_t limit) {
  PutBytes(out, text, TextLength(text, limit));
}

void PutLineEnd(LogOutput& out) {
  PutBytes(out, kLineEnd, sizeof kLineEnd);
}

int16_t FinishLog(LogOutput& out) {
  if (_lclose(out.file) == HFILE_ERROR) out.failed = true;
  return out.failed ? 0 : 1;
}
