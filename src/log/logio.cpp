// The writes, the gate and the answer rule that the text and the
// comma-delimited log writers share.
#include "log/logio.h"

#include <cstring>

#include "log/log.h"
#include "record/errctl.h"
#include "record/properties.h"
#include "record/severity.h"
#include "record/textcut.h"

namespace {

constexpr UINT kReadFailed = static_cast<UINT>(HFILE_ERROR);

}  // namespace

int ReadEntryValues(HCTL hctl, EntryValues* values) {
  const ErrCtlData* record = ErrCtl(hctl);
  if (record == nullptr || record->LogEnabled == 0 || record->BypassLog != 0) return 0;
  // Each logged property into its member of values; the rest are passed by.
#define LOGGED_AS(member) values->member =
#define NOT_LOGGED (void)
#define DIZEZ_READ_VALUE(position, name, field, type, access, set, log) log record->field;
  DIZEZ_OWN_PROPERTIES(DIZEZ_READ_VALUE)
#undef DIZEZ_READ_VALUE
#undef NOT_LOGGED
#undef LOGGED_AS
  return 1;
}

bool LogNamesAnswer(const EntryValues& values, int16_t action) {
  if (values.number == 0) return false;
  if (action == ActionLogOnly) return false;
  return values.level <= kHighestAnsweredLevel;
}

char g_entryBlock[kEntryCapacity];

namespace {

// The largest block of global memory (its size is a DWORD).
constexpr size_t kLargestBlock = UINT32_MAX;

// Writes count bytes, in pieces of kMaxWrite (every text of a real entry
// is far below it), unless a write failed before.
void WritePieces(LogOutput& out, const char* bytes, size_t count) {
  while (count > 0 && !out.failed) {
    const size_t piece = count < kMaxWrite ? count : kMaxWrite;
    if (_lwrite(out.file, bytes, static_cast<UINT>(piece)) != piece) out.failed = true;
    bytes += piece;
    count -= piece;
  }
}

// Moves the entry into a block of space for needed bytes at least (twice
// the block it had, where a block can be that large). 1 when moved; 0, the
// entry left where it was, when no block can be had.
int GrowBlock(LogOutput& out, size_t needed) {
  if (needed > kLargestBlock) return 0;
  size_t capacity = out.capacity < kLargestBlock / 2 ? 2 * out.capacity : kLargestBlock;
  if (capacity < needed) capacity = needed;
  const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(capacity));
  char* bytes = block != 0 ? static_cast<char*>(GlobalLock(block)) : nullptr;
  if (bytes == nullptr) {
    if (block != 0) GlobalFree(block);
    return 0;
  }
  std::memcpy(bytes, out.bytes, out.length);
  if (out.block != 0) ReleaseEntryBlock(out);
  out.block = block;
  out.bytes = bytes;
  out.capacity = capacity;
  return 1;
}

}  // namespace

void PutBeyondCapacity(LogOutput& out, const void* bytes, size_t count) {
  const char* from = static_cast<const char*>(bytes);
  if (GrowBlock(out, out.length + count) == 0) {
    // No larger block: what is composed goes first, and what does not fit
    // the block after it.
    WriteComposed(out);
    if (count > out.capacity) {
      WritePieces(out, from, count);
      return;
    }
  }
  std::memcpy(out.bytes + out.length, from, count);
  out.length += count;
}

void WriteComposed(LogOutput& out) {
  WritePieces(out, out.bytes, out.length);
  out.length = 0;
}

void ReleaseEntryBlock(LogOutput& out) {
  GlobalUnlock(out.block);
  GlobalFree(out.block);
  out.block = 0;
  out.bytes = g_entryBlock;
  out.capacity = kEntryCapacity;
}

namespace {

// Where this process's last whole entry ended, in the log of that name:
// a log that still ends there needs no look at its end. Names too long for
// the block are not kept.
constexpr size_t kKeptNameCapacity = 260;
struct LastEntryEnd {
  char name[kKeptNameCapacity];
  size_t nameLength;
  int64_t end;
  bool kept;
};
LastEntryEnd g_lastEntryEnd{};

// Whether the log's last entry is this process's last whole one; out.named
// tells whether out's log is the one whose end is kept.
bool EndsLastEntry(LogOutput& out) {
  if (!g_lastEntryEnd.kept || g_lastEntryEnd.end != out.start) return false;
  const size_t length = TextLength(out.name, kKeptNameCapacity);
  out.named = length == g_lastEntryEnd.nameLength &&
              std::memcmp(out.name, g_lastEntryEnd.name, length) == 0;
  return out.named;
}

// Keeps where the entry ended (the name of a log found named is not copied
// again).
void KeepLastEntryEnd(const LogOutput& out, int64_t end, bool whole) {
  if (!whole || end == kNoPosition) {
    g_lastEntryEnd.kept = false;
    return;
  }
  if (!(out.named && g_lastEntryEnd.kept)) {
    const size_t length = TextLength(out.name, kKeptNameCapacity);
    g_lastEntryEnd.kept = length < kKeptNameCapacity;
    if (!g_lastEntryEnd.kept) return;
    std::memcpy(g_lastEntryEnd.name, out.name, length);
    g_lastEntryEnd.nameLength = length;
  }
  g_lastEntryEnd.end = end;
}

}  // namespace

size_t ReadLogTail(LogOutput& out, char* tail, size_t count) {
  const int64_t wanted = static_cast<int64_t>(count);
  const int64_t from = out.start > wanted ? out.start - wanted : 0;
  if (!out.readable || from == out.start || EndsLastEntry(out)) return 0;
  UINT got = kReadFailed;
  if (SeekFile(out.file, from, FILE_BEGIN) == from) {
    got = _lread(out.file, tail, static_cast<UINT>(out.start - from));
  }
  // Appending again at the end, whatever the read gave.
  if (SeekFile(out.file, 0, FILE_END) == kNoPosition) out.failed = true;
  if (got != kReadFailed) return got;
  // The end may be a torn entry's, which this one would have to fence.
  out.failed = true;
  return 0;
}

namespace {

// Takes the log back to where the entry began (a write of no bytes there),
// when the entry's bytes are still the last in it. A log that another
// program cut or appended to meanwhile is left as it is: a cut would
// overwrite that program's lines, or grow the log with a hole where the
// cut-off bytes were; what the entry left at the end is then fenced by the
// next writer like any torn entry.
void CutBack(LogOutput& out) {
  const int64_t reached = SeekFile(out.file, 0, FILE_CURRENT);
  const int64_t length = SeekFile(out.file, 0, FILE_END);
  if (reached == kNoPosition || length != reached || length <= out.start) return;
  if (SeekFile(out.file, out.start, FILE_BEGIN) == out.start) _lwrite(out.file, "", 0);
}

}  // namespace

void SettleEntry(LogOutput& out, int64_t end) {
  if (end == kNoPosition) out.failed = true;
  KeepLastEntryEnd(out, end, !out.failed);
  if (out.failed) CutBack(out);
}
