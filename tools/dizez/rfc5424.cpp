// Entries as RFC 5424 messages (see rfc5424.h).
#include "rfc5424.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <ctime>

#include "log_tools.h"

namespace dizez::tool {
namespace {

// PRI is the facility times 8 plus the severity, so with facility 1 an error entry starts with
// <11> and an informational one with <14>.
constexpr int kFacilityUser = 1;
constexpr size_t kAppNameMax = 48;
constexpr size_t kHostNameMax = 255;
constexpr int kSecondsPerMinute = 60;
constexpr int kMinutesPerHour = 60;

// The bounds shut out the space (32), which separates header fields, and DEL (127). The parameter
// is unsigned so that bytes from 128 up do not compare as negative.
bool Printable(unsigned char c) {
  return c >= 33 && c <= 126;
}

// 1994-03-08T14:05:09+01:00: the local time read in this machine's zone.
void AppendTimestamp(std::string& out, const logs::LogTime& time) {
  std::tm local{};
  local.tm_year = time.year - 1900;
  local.tm_mon = time.month - 1;
  local.tm_mday = time.day;
  local.tm_hour = time.hour;
  local.tm_min = time.minute;
  local.tm_sec = time.second;
  // Lets mktime work out whether summer time held at that date.
  local.tm_isdst = -1;
  const std::time_t seconds = std::mktime(&local);
  // Stays 0, written as +00:00, when the time cannot be converted.
  long offset = 0;
  std::tm settled{};
  if (seconds != static_cast<std::time_t>(-1) && ::localtime_r(&seconds, &settled) != nullptr) {
    offset = settled.tm_gmtoff;
  }
  const char sign = offset < 0 ? '-' : '+';
  // The sign is taken off first, so that quotient and remainder are both non-negative: -12600
  // seconds give 210 minutes, then -03:30.
  const long minutes = (offset < 0 ? -offset : offset) / kSecondsPerMinute;
  char zone[40];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", sign, minutes / kMinutesPerHour,
                minutes % kMinutesPerHour);
  // The time is written from the entry itself, not from the fields mktime may have normalised;
  // only the offset is computed.
  time.AppendIso(out);
  out += zone;
}

// The last part of the executable's name (after / or \), printable ASCII,
// at most 48 characters; "-" when nothing is left.
std::string AppName(const std::string& exe) {
  const size_t slash = exe.find_last_of("/\\");
  const std::string base = slash == std::string::npos ? exe : exe.substr(slash + 1);
  std::string name;
  for (const char c : base) {
    if (name.size() == kAppNameMax) break;
    // Works by bytes, so a two-byte character becomes two underscores.
    name += Printable(static_cast<unsigned char>(c)) ? c : '_';
  }
  return name.empty() ? "-" : name;
}

// Only the value is escaped: name goes out as it is and must hold no space, quote, = or ].
void Param(std::string& out, const char* name, std::string_view utf8) {
  out += ' ';
  out += name;
  out += "=\"";
  AppendSdValue(out, utf8);
  out += '"';
}

// For the entry's raw bytes, which are made UTF-8 before they are escaped.
void TextParam(std::string& out, const char* name, const std::string& bytes) {
  Param(out, name, AsUtf8(bytes));
}

void NumberParam(std::string& out, const char* name, long long value) {
  Param(out, name, std::to_string(value));
}

}  // namespace

// The order of the tests matters: the first takes 31 to 59 and 100 up, so the later ones mean 60
// to 99 and 11 to 30. Level 45 gives 3, 75 gives 5, 20 gives 4 and 10 gives 6.
int SeverityOfLevel(int level) {
  constexpr int kError = 3, kWarning = 4, kNotice = 5, kInformational = 6;
  if (level < 0 || (level >= 31 && level <= 59) || level >= 100) return kError;
  if (level >= 60) return kNotice;  // the application chose the result itself
  if (level >= 11) return kWarning;
  return kInformational;
}

// Going byte by byte cannot split a UTF-8 character, whose later bytes are all above 127.
// Cursor::Value undoes these same three escapes.
void AppendSdValue(std::string& out, std::string_view utf8) {
  for (const char c : utf8) {
    if (c == '"' || c == '\\' || c == ']') out += '\\';
    out += c;
  }
}

std::string FormatRfc5424(const logs::Entry& entry, const ShipContext& context) {
  std::string out;
  out.reserve(512 + entry.message.size() * 2 + entry.logText.size());
  out += '<';
  out += std::to_string(kFacilityUser * 8 + SeverityOfLevel(entry.level));
  out += ">1 ";
  AppendTimestamp(out, entry.time);
  out += ' ';
  // Written unchecked: a space in it would shift the fields that ParseRfc5424 counts off.
  out += context.host;
  out += ' ';
  out += AppName(entry.exeName);
  out += " - ";
  out += std::to_string(entry.number);
  out += " [";
  out += kShipSdId;
  TextParam(out, "file", context.file);
  Param(out, "log", context.logId);
  NumberParam(out, "offset", static_cast<long long>(entry.offset));
  Param(out, "format", logs::FormatName(entry.format));
  Param(out, "time", entry.time.Iso());
  TextParam(out, "timestamp", entry.timestamp);
  TextParam(out, "user", entry.userId);
  TextParam(out, "exe", entry.exeName);
  TextParam(out, "module", entry.module);
  TextParam(out, "procedure", entry.procedure);
  NumberParam(out, "number", entry.number);
  NumberParam(out, "level", entry.level);
  NumberParam(out, "line", entry.line);
  // Left out when unset, so a reader can tell unknown from 0.
  if (entry.levelOverridden) NumberParam(out, "overridden", *entry.levelOverridden ? 1 : 0);
  NumberParam(out, "logonly", entry.logOnly ? 1 : 0);
  if (!entry.logOnly) TextParam(out, "response", entry.response);
  TextParam(out, "logtext", entry.logText);
  for (size_t k = 0; k < entry.userFields.size(); ++k) {
    const logs::UserField& field = entry.userFields[k];
    // A field without a positive index is numbered by its position from 1: the third becomes
    // title3 and field3.
    const std::string n = std::to_string(field.index > 0 ? field.index : static_cast<int>(k) + 1);
    if (field.title) TextParam(out, ("title" + n).c_str(), *field.title);
    TextParam(out, ("field" + n).c_str(), field.value);
  }
  if (entry.ambiguous) NumberParam(out, "ambiguous", 1);
  out += "] ";
  // Needs no escaping, since the parser takes everything after the element as the message.
  out += AsUtf8(entry.message);
  return out;
}

std::string ThisHostName() {
  // Zero-filled and filled to one byte less than its size, so a name cut short still ends in a
  // null.
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  std::string host = name;
  return CheckHostName(host).empty() ? host : "localhost";
}

std::string CheckHostName(const std::string& name) {
  if (name.empty()) return "it is empty";
  if (name.size() > kHostNameMax) return "it is longer than 255 characters";
  for (const char c : name) {
    if (!Printable(static_cast<unsigned char>(c))) return "it holds a space or a character that is not printable ASCII";
  }
  return "";
}

}  // namespace dizez::tool
