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

// A message that is not found takes this level unless ErrorLevelOVD gives one.
constexpr int16_t kNotFoundLevel = 40;
constexpr char kNoWording[] = "No message handling wording has been provided by the application.";

// A record text goes through one more byte than it holds, so that it is
// always terminated.
constexpr size_t kRecordTextBuffer = kMessageTextSize + 1;

// Levels 60 to 99: a result that the application chose; no box is shown.
constexpr int16_t kExplicitLowest = 60;
constexpr int16_t kExplicitHighest = 99;
// Answer coding: OK to a level above this one stands for an acknowledgement.
constexpr int16_t kAcknowledgedAbove = 30;
constexpr int16_t kResultAcknowledged = 50;
// The tens digit of a coded answer: a level whose last digit is 1 to 5, or any
// other.
constexpr int16_t kLowDigitLowest = 1;
constexpr int16_t kLowDigitHighest = 5;
constexpr int16_t kTensLowDigit = 10;
constexpr int16_t kTensOtherDigit = 20;
constexpr int16_t kLevelDigits = 10;
// ErrorLevelOVD after a handler took a non-zero level to 0.
constexpr int16_t kLevelOverriddenToZero = -1;
// The default beep.
constexpr UINT kDefaultBeep = 0;
// ErrorTrap's argument block: one entry per parameter, last one first.
constexpr size_t kErrorTrapParams = 4;

// The length of the record's text without its trailing blanks; the first
// byte always stays. A short message is followed by many blanks, which are
// passed over eight at a time.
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

// The answer with the button in its units digit and the level's kind in its
// tens digit.
int16_t CodeAnswer(int16_t answer, int16_t level) {
  if (answer == IDOK && level > kAcknowledgedAbove) return kResultAcknowledged;
  const int16_t digit = static_cast<int16_t>(level % kLevelDigits);
  const bool low = digit >= kLowDigitLowest && digit <= kLowDigitHighest;
  return static_cast<int16_t>(answer + (low ? kTensLowDigit : kTensOtherDigit));
}

// Shows the box from the properties as they are now; the answer is 0 when
// it cannot be shown.
int16_t ShowBox(HCTL hctl, HWND window) {
  const char* text = StringPropertyText(hctl, kOffErrorMessage);
  const char* title = StringPropertyText(hctl, kOffErrorBoxTitle);
  const auto style = static_cast<uint16_t>(ErrCtl(hctl)->ErrorBoxParameters);
  MessageBeep(kDefaultBeep);
  return static_cast<int16_t>(MessageBox(window, text, title, style));
}

void WriteLogEntry(HCTL hctl, int16_t action) {
  const char* logName = StringPropertyText(hctl, kOffErrorLogName);
  if (ErrCtl(hctl)->LogFormat != 0) {
    WriteCommaLog(hctl, logName, action);
  } else {
    WriteTextLog(hctl, logName, action);
  }
}

void RunPass(HCTL hctl, HWND window) {
  // 1. Whatever the handler sets is what the rest of the pass reads.
  VBFireEvent(hctl, kEventErrorLogSet, nullptr);

  // 2.
  int16_t number = ErrCtl(hctl)->ErrorNumber;
  int16_t level = ErrCtl(hctl)->ErrorLevelOVD;
  int16_t action = ActionLogOnly;

  // 3. A log-only pass has no number: straight to the log entry.
  if (number != 0) {
    // 4.
    MessageRecord record = {};
    bool obtained = false;
    if (number >= 1) {
      if (TableCacheLoaded()) {
        obtained = LookupMessageInCache(hctl, number, &record) != 0;
      } else {
        record = LookupMessageInFile(hctl, number);
        obtained = true;
      }
    }
    const bool found = obtained && record.number == number;

    // 5, 6.
    if (found) {
      level = record.level;
      StoreRecordText(hctl, record);
    } else {
      if (level == 0) level = kNotFoundLevel;
      StoreApplicationText(hctl);
    }
    // 7.
    ErrCtl(hctl)->ErrorLevel = level;
    const int16_t levelBefore = level;
    // 8.
    ComposeMessage(hctl, level);
    // 9.
    FireErrorTrap(hctl, &number, &level, &action);
    // 10.
    if (level == 0 && action != ActionCancel && action != ActionNoLog) {
      action = ActionLogOnly;
      if (levelBefore != 0) ErrCtl(hctl)->ErrorLevelOVD = kLevelOverriddenToZero;
    }
  }

  // 11.
  if (action == ActionCancel) {
    ResetErrorProperties(hctl);
    return;
  }
  // 12.
  if (action != ActionLogOnly && level != 0) {
    if (level >= kExplicitLowest && level <= kExplicitHighest) {
      // 13.
      ErrCtl(hctl)->ErrorBoxResponse = 0;
      ErrCtl(hctl)->ErrorResult = level;
    } else {
      // 14, 15.
      const int16_t answer = ShowBox(hctl, window);
      ErrCtl(hctl)->ErrorBoxResponse = answer;
      ErrCtl(hctl)->ErrorResult = CodeAnswer(answer, level);
    }
  }
  // 16.
  if (action != ActionNoLog) WriteLogEntry(hctl, action);
  // 17.
  ResetErrorProperties(hctl);
}

// Room for the line that tells of a refused nested pass.
constexpr size_t kRefusalLineRoom = 160;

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
    char line[kRefusalLineRoom];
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
