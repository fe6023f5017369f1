// The timestamp text of both logs read back, ISO 8601 times for filters and
// output, and the answer names.
#include <iterator>

#include "layout.h"

namespace dizez::logs {
namespace {

// The index of a three-letter name among names (all of three letters), or
// -1: compared byte by byte, as it is for every entry's timestamp.
int IndexOf3(const auto& names, std::string_view name) {
  // Reads three bytes of name without a size check, so a caller must pass at least three;
  // ParseTimestamp does, once the length of its text is checked.
  for (size_t i = 0; i < std::size(names); ++i) {
    const std::string_view n = names[i];
    if (n[0] == name[0] && n[1] == name[1] && n[2] == name[2]) return static_cast<int>(i);
  }
  return -1;
}

// count digits at text[at], or -1.
int Digits(std::string_view text, size_t at, size_t count) {
  // A text that ends too early gives the same -1 as a byte that is no digit, so callers may ask
  // before they check the size.
  if (at + count > text.size()) return -1;
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool IsLeap(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

// The month is checked before DaysInMonth uses it as an index. The -1 of Digits and a month of 0
// fail here too, so the parsers need no check per field. Second 60 passes, as a leap second.
bool ValidTime(const LogTime& t) {
  return t.year >= 0 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
         t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
         t.minute <= 59 && t.second >= 0 && t.second <= 60;
}

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, which puts the leap day at its end: January and February
  // belong to the year before.
  y -= m <= 2;
  // Rounds down for negative years as well: year -1 gives -400 / 400, era -1, so yoe stays within
  // 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // March counts as month 0 and February as 11; (153 * month + 2) / 5 is the days before that
  // month: 0, 31, 61, 92.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days. For 1970-01-01 the year is 1969, era 4, yoe 369, doy 306
  // and doe 135080; 584388 + 135080 - 719468 gives 0.
  return era * 146097 + doe - 719468;
}

}  // namespace

// The fields are counted as they stand, with no time zone applied.
int64_t LogTime::Seconds() const {
  return DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
}

std::string LogTime::Iso() const {
  std::string text;
  AppendIso(text);
  return text;
}

void LogTime::AppendIso(std::string& out) const {
  char text[kIsoSize];
  out.append(text, static_cast<size_t>(WriteIso(text) - text));
}

// Writes no terminating null; out must have room for kIsoSize bytes, and the end of the text is
// returned.
char* LogTime::WriteIso(char* out) const {
  // "1994-03-08T14:05:09", digit by digit: it is formed for every entry.
  auto put = [&](size_t at, int value, size_t digits) {
    // A negative value is written as zeros, and one too wide keeps its last digits, so the length
    // never changes.
    unsigned rest = value < 0 ? 0u : static_cast<unsigned>(value);
    for (size_t i = digits; i > 0; --i) {
      out[at + i - 1] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    }
  };
  put(0, year, 4);
  out[4] = '-';
  put(5, month, 2);
  out[7] = '-';
  put(8, day, 2);
  out[10] = 'T';
  put(11, hour, 2);
  out[13] = ':';
  put(14, minute, 2);
  out[16] = ':';
  put(17, second, 2);
  return out + kIsoSize;
}

// "Tue Mar 08 14:05:09 1994"
std::optional<LogTime> ParseTimestamp(std::string_view text) {
  // With the length fixed here, the separators and names below can be read without further range
  // checks.
  if (text.size() != kTimestampSize) return std::nullopt;
  if (text[kStampMonth - 1] != ' ' || text[kStampDay - 1] != ' ' || text[kStampHour - 1] != ' ' ||
      text[kStampMinute - 1] != ':' || text[kStampSecond - 1] != ':' ||
      text[kStampYear - 1] != ' ') {
    return std::nullopt;
  }
  LogTime t;
  t.weekday = IndexOf3(kWeekdayNames, text.substr(kStampWeekday, kStampNameSize));
  // An unknown name gives -1 + 1 = 0, which ValidTime refuses.
  t.month = IndexOf3(kMonthNames, text.substr(kStampMonth, kStampNameSize)) + 1;
  t.day = Digits(text, kStampDay, kStampTwoDigits);
  t.hour = Digits(text, kStampHour, kStampTwoDigits);
  t.minute = Digits(text, kStampMinute, kStampTwoDigits);
  t.second = Digits(text, kStampSecond, kStampTwoDigits);
  t.year = Digits(text, kStampYear, kStampYearDigits);
  if (t.weekday < 0 || !ValidTime(t)) return std::nullopt;
  return t;
}

// Takes a date alone, or a date and a time to the minute (16 bytes) or to the second (19 bytes),
// split by T or a blank.
std::optional<LogTime> ParseIsoTime(std::string_view text) {
  LogTime t;
  t.year = Digits(text, 0, 4);
  t.month = Digits(text, 5, 2);
  t.day = Digits(text, 8, 2);
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  if (text.size() > 10) {
    if ((text[10] != 'T' && text[10] != ' ') || text.size() < 16 || text[13] != ':') {
      return std::nullopt;
    }
    t.hour = Digits(text, 11, 2);
    t.minute = Digits(text, 14, 2);
    if (text.size() == 19 && text[16] == ':') {
      t.second = Digits(text, 17, 2);
    } else if (text.size() != 16) {
      return std::nullopt;
    }
  }
  if (!ValidTime(t)) return std::nullopt;
  // The remainder may be negative (-6 to 6), and adding 11 keeps the sum positive. Day 0, a
  // Thursday, gives 11 % 7 = 4, so Sunday is 0; the day before gives 10 % 7 = 3.
  t.weekday = static_cast<int>(((DaysFromCivil(t.year, t.month, t.day) % 7) + 11) % 7);
  return t;
}

int AnswerCode(std::string_view response) {
  // The names as the entry gives them: without their padding.
  for (size_t i = 0; i < std::size(kAnswerNames); ++i) {
    std::string_view name = kAnswerNames[i];
    while (name.ends_with(kBlank)) name.remove_suffix(1);
    if (name == response) return kFirstAnswerCode + static_cast<int>(i);
  }
  // No name matched.
  return 0;
}

const char* KindName(Problem::Kind kind) {
  switch (kind) {
    case Problem::Kind::Torn:
      return "torn";
    case Problem::Kind::Ambiguous:
      return "ambiguous";
    case Problem::Kind::Stray:
      return "stray";
  }
  return "?";
}

namespace detail {

// Takes just the plain form of a number: "-", "+5", "007" and "-0" are refused. value is also
// written when the number is whole but out of range, so it counts only if the result is true.
bool ParseDecimal(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  const size_t digits = text.size() - i;
  // Ten digits at most, so magnitude cannot overflow its 64 bits.
  if (digits == 0 || digits > 10) return false;
  if (text[i] == '0' && (digits > 1 || negative)) return false;
  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
  }
  value = negative ? -magnitude : magnitude;
  return value >= low && value <= high;
}

}  // namespace detail
}  // namespace dizez::logs
