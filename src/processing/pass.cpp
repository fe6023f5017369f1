// The processing pass of one error: events, look-up, level and text, the
// message box, the coded result, the log entry and the per-error reset.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "log/log.h"
#include "processing/diagnostics.h"
#include "processing/processing.h"
#include "record/errctl.h"
#include "record/hoststr.h"
#include "record/model.h"
#include "table/table.h"
#include "win/desktop.h"

namespace {

// Passes running right now, the outer one included.
int g_activePasses = 0;

constexpr char kNoWording[] = "No message handling wording has been provided by the application.";

// A record text goes through one more byte than it holds, so that it is
// always terminated.
constexpr size_t kRecordTextBuffer = kMessageTextSize + 1;

// ErrorLevelOVD after a handler took a non-zero level to 0.
constexpr int16_t kLevelOverriddenToZero = -1;
// The default beep.
constexpr UINT kDefaultBeep = 0;
// ErrorTrap's argument block: one entry per parameter, last one first.
constexpr size_t kErrorTrapParams = 4;

// The length of the record's text without its trailing blanks; the first
// byte always stays. A short message is followed by many blanks, which are
// passed over eight at a time.
// speed: pass_cache_comma_level_75_vs_same_calls_floor
size_t TrimmedLength(const char* text) {
  constexpr size_t kWord = 8;
  constexpr uint64_t kBlanks = 0x2020202020202020;
  size_t length = kMessageTextSize;
  while (length >= 1 + kWord) {
    uint64_t word;
    std::memcpy(&word, text + length - kWord, kWord);
    if (word != kBlanks) break;
    length -= kWord;
  }
  while (length > 1 && text[length - 1] == ' ') --length;
  return length;
}

// The record's text without its trailing blanks, stored as ErrorMessage.
void StoreRecordText(HCTL hctl, const MessageRecord& record) {
  char text[kRecordTextBuffer];
  const size_t length = TrimmedLength(record.text);
  std::memcpy(text, record.text, length);
  text[length] = '\0';
  ReplaceStringProperty(hctl, kOffErrorMessage, text);
}

// The application's own text, or the default wording, stored as ErrorMessage.
void StoreApplicationText(HCTL hctl) {
  const char* text = StringPropertyText(hctl, kOffErrorMessageVB);
  ReplaceStringProperty(hctl, kOffErrorMessage, text[0] != '\0' ? text : kNoWording);
}

// Fires ErrorTrap with the composed text; number, level and action are by
// reference.
void FireErrorTrap(HCTL hctl, int16_t* number, int16_t* level, int16_t* action) {
  const char* composed = StringPropertyText(hctl, kOffErrorMessage);
  const HLSTR message = VBCreateHlstr(composed, static_cast<uint32_t>(std::strlen(composed)));
  *action = ActionDefault;
  EVENTPARAM params[kErrorTrapParams] = {
      reinterpret_cast<EVENTPARAM>(action),
      static_cast<EVENTPARAM>(message),
      reinterpret_cast<EVENTPARAM>(level),
      reinterpret_cast<EVENTPARAM>(number),
  };
  VBFireEvent(hctl, kEventErrorTrap, params);
  if (message != 0) VBDestroyHlstr(message);
}

// Shows the box from the properties as they are now; the answer is 0 when
// it cannot be shown.
int16_t ShowBox(HCTL hctl, HWND window, const SeverityBand& band) {
  const char* text = StringPropertyText(hctl, kOffErrorMessage);
  const char* title = StringPropertyText(hctl, kOffErrorBoxTitle);
  const auto style = static_cast<uint16_t>(ErrCtl(hctl)->ErrorBoxParameters);
  if (band.beeps) MessageBeep(kDefaultBeep);
  return static_cast<int16_t>(MessageBox(window, text, title, style));
}

// Appends the entry in the control's format; 1 when written (or logging is
// off), 0 when it could not be.
int WriteLogEntry(HCTL hctl, int16_t action) {
  const char* logName = StringPropertyText(hctl, kOffErrorLogName);
  return LogWriterOf(ErrCtl(hctl)->LogFormat)(hctl, logName, action);
}

void RunPass(HCTL hctl, HWND window) {
  // The handler may set any property: what it sets is what the rest of the
  // pass reads.
  VBFireEvent(hctl, kEventErrorLogSet, nullptr);

  int16_t number = ErrCtl(hctl)->ErrorNumber;
  int16_t level = ErrCtl(hctl)->ErrorLevelOVD;
  int16_t action = ActionLogOnly;

  // A log-only pass has no number: straight to the log entry.
  if (number != 0) {
    // Look the number up, in the cache when one is loaded, else in the file;
    // numbers below 1 are never in a table.
    MessageRecord record = {};
    const bool found = number >= 1 && (TableCacheLoaded()
                                           ? LookupMessageInCache(hctl, number, &record)
                                           : LookupMessageInFile(hctl, number, &record)) != 0;

    // The level and text: the record's, or the override (else the
    // not-found level) with the application's own text.
    if (found) {
      level = record.level;
      StoreRecordText(hctl, record);
    } else {
      if (level == 0) level = kNotFoundLevel;
      StoreApplicationText(hctl);
    }
    ErrCtl(hctl)->ErrorLevel = level;
    const int16_t levelBefore = level;
    ComposeMessage(hctl, level);
    // The handler may change the number, the level and the action.
    FireErrorTrap(hctl, &number, &level, &action);
    // A level taken to 0 logs only, unless the pass is cancelled or not
    // logged; ErrorLevelOVD then tells that the handler did it.
    if (BandForLevel(level).outcome == BandOutcome::kLogOnly && action != ActionCancel &&
        action != ActionNoLog) {
      action = ActionLogOnly;
      if (levelBefore != 0) ErrCtl(hctl)->ErrorLevelOVD = kLevelOverriddenToZero;
    }
  }

  if (action == ActionCancel) {
    ResetErrorProperties(hctl);
    return;
  }
  // The result: the level itself for an explicit result, else the coded
  // answer of the box.
  const SeverityBand& band = BandForLevel(level);
  if (action != ActionLogOnly && band.outcome != BandOutcome::kLogOnly) {
    if (band.outcome == BandOutcome::kExplicitResult) {
      ErrCtl(hctl)->ErrorBoxResponse = 0;
      ErrCtl(hctl)->ErrorResult = level;
    } else {
      const int16_t answer = ShowBox(hctl, window, band);
      ErrCtl(hctl)->ErrorBoxResponse = answer;
      ErrCtl(hctl)->ErrorResult = CodeAnswer(answer, level);
    }
  }
  if (action != ActionNoLog) {
    // A log entry that could not be written changes nothing the application
    // reads: the control keeps no log of its own failures and raises none to
    // the application, and the writer has already left the log as it was.
    static_cast<void>(WriteLogEntry(hctl, action));
  }
  ResetErrorProperties(hctl);
}

// Space for the line that tells of a refused nested pass.
constexpr size_t kRefusalLineCapacity = 160;

}  // namespace

int ActivePasses() {
  return g_activePasses;
}

void ProcessError(HCTL hctl, HWND window) {
  if (g_activePasses >= kMaxNestedPasses) {
    // A handler that raises an error from every pass would otherwise nest
    // without end: refuse, and say so in the result and to whoever watches
    // the program's diagnostics.
    ErrCtl(hctl)->ErrorResult = kResultNestedTooDeep;
    char line[kRefusalLineCapacity];
    std::snprintf(line, sizeof line,
                  "a nested pass for error %d was refused: %d passes were already running "
                  "(ErrorResult %d); its entry is not logged",
                  ErrCtl(hctl)->ErrorNumber, kMaxNestedPasses, kResultNestedTooDeep);
    OutputDebugString(line);
    return;
  }
  ++g_activePasses;
  RunPass(hctl, window);
  --g_activePasses;
}
