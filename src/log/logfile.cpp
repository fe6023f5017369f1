// The log-file opening rule, the 24-byte timestamp text and the six-byte
// answer names that both log formats use.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string_view>

#include "log/log.h"
#include "record/filepos.h"
#include "record/textcut.h"

namespace {

// Between two tries for a log that another appender holds.
constexpr DWORD kLockRetryMilliseconds = 1;
// The warning line, and the most of the log's name it quotes.
constexpr size_t kReportCapacity = 640;
constexpr size_t kReportNameCapacity = 512;

constexpr int kWeekdayCount = std::size(kWeekdayNames);
constexpr int kMonthCount = std::size(kMonthNames);
constexpr int kAnswerCount = std::size(kAnswerNames);
constexpr int kYearBase = 1900;

// Writes value as digits, right-aligned with leading zeros, into count bytes.
void PutDigits(char* out, int value, size_t count) {
  unsigned rest = value < 0 ? 0u : static_cast<unsigned>(value);
  for (size_t i = count; i > 0; --i) {
    out[i - 1] = static_cast<char>('0' + rest % 10);
    rest /= 10;
  }
}

void PutName(char* out, const std::string_view* names, int count, int index) {
  const std::string_view name = index >= 0 && index < count ? names[index] : "???";
  for (size_t i = 0; i < kStampNameSize; ++i) out[i] = name[i];
}

// The zone the C library converts local times in, as far as it tells it:
// its zone names, its standard offset and whether the zone keeps daylight
// time. localtime_r applies the zone set up by the last tzset (or the
// first conversion), not TZ as it stands, and every set-up of another zone
// sets these anew.
struct ZoneSeen {
  const char* standardName;
  const char* daylightName;
  long standardOffset;
  int keepsDaylight;
  bool operator==(const ZoneSeen&) const = default;
};

ZoneSeen CurrentZone() {
  return ZoneSeen{tzname[0], tzname[1], timezone, daylight};
}

// The local time of now. The last answer is kept while the second and the
// zone are the same, as they are for every entry of a burst; *reused says
// whether it is the kept one. (Two zones told apart by nothing the library
// shows of them, switched between within one second, would share the
// second's answer.)
std::tm LocalTimeOf(std::time_t now, bool* reused) {
  static bool kept = false;
  static std::time_t keptNow = 0;
  static std::tm keptLocal{};
  static ZoneSeen keptZone{};
  *reused = kept && now == keptNow && CurrentZone() == keptZone;
  if (*reused) return keptLocal;
  std::tm local{};
  if (localtime_r(&now, &local) == nullptr) local = std::tm{};
  // The conversion sets the zone up on the first call.
  kept = true;
  keptNow = now;
  keptLocal = local;
  keptZone = CurrentZone();
  return local;
}

// The warning of an entry given up because another appender kept the log
// locked past the wait; a long name is shortened.
void ReportHeldLog(const char* logName) {
  char line[kReportCapacity];
  std::snprintf(line, sizeof line,
                "cannot open %.*s for writing: another appender held it locked for %u ms; "
                "the entry is not written",
                static_cast<int>(CharacterCut(logName, kReportNameCapacity)), logName,
                static_cast<unsigned>(kLockWaitMilliseconds));
  OutputDebugString(line);
}

}  // namespace

HFILE OpenLogFileAfter(HANDLE log, const char* logName, int64_t* end, bool* readable) {
  // The wait is timed from the first refusal: a log that opens at the
  // first try never reads the clock.
  bool waiting = false;
  DWORD began = 0;
  for (;;) {
    *readable = true;
    if (log == INVALID_HANDLE_VALUE && GetLastError() == kErrorAccessDenied) {
      // A log that may be written but not read: appended to without the
      // look at its end.
      log = CreateFile(logName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
      *readable = false;
    }
    if (log != INVALID_HANDLE_VALUE) {
      const HFILE file = FileHandleOf(log);
      // A log whose end cannot be found is not written: the entry would
      // land on the earlier ones.
      *end = SeekFile(file, 0, FILE_END);
      if (*end == kNoPosition) {
        _lclose(file);
        return HFILE_ERROR;
      }
      return file;
    }
    if (GetLastError() != kErrorSharingViolation) return HFILE_ERROR;
    if (!waiting) {
      waiting = true;
      began = GetTickCount();
    }
    if (GetTickCount() - began >= kLockWaitMilliseconds) {
      ReportHeldLog(logName);
      return HFILE_ERROR;
    }
    Sleep(kLockRetryMilliseconds);
    log = CreateFile(logName, kLogAccess, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
  }
}

void FormatTimestamp(char out[kTimestampSize]) {
  // The text of the kept local time is kept with it.
  static char keptText[kTimestampSize];
  static bool keptTextValid = false;
  bool reused = false;
  const std::tm local = LocalTimeOf(std::time(nullptr), &reused);
  if (reused && keptTextValid) {
    std::memcpy(out, keptText, kTimestampSize);
    return;
  }
  for (size_t i = 0; i < kTimestampSize; ++i) out[i] = kBlank;
  PutName(out + kStampWeekday, kWeekdayNames, kWeekdayCount, local.tm_wday);
  PutName(out + kStampMonth, kMonthNames, kMonthCount, local.tm_mon);
  PutDigits(out + kStampDay, local.tm_mday, kStampTwoDigits);
  PutDigits(out + kStampHour, local.tm_hour, kStampTwoDigits);
  out[kStampMinute - 1] = ':';
  PutDigits(out + kStampMinute, local.tm_min, kStampTwoDigits);
  out[kStampSecond - 1] = ':';
  PutDigits(out + kStampSecond, local.tm_sec, kStampTwoDigits);
  PutDigits(out + kStampYear, local.tm_year + kYearBase, kStampYearDigits);
  std::memcpy(keptText, out, kTimestampSize);
  keptTextValid = true;
}

const char* AnswerName(int code) {
  if (code < kFirstAnswerCode || code >= kFirstAnswerCode + kAnswerCount) {
    return kNoAnswerName.data();
  }
  return kAnswerNames[code - kFirstAnswerCode].data();
}
