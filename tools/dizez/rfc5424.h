// An entry as one RFC 5424 syslog message, for shipping to a collector:
//
//   <PRI>1 TIMESTAMP HOSTNAME APP-NAME - MSGID [dizez@32473 ...] MSG
//
// PRI is facility user (1) with the severity of the entry's level band;
// TIMESTAMP the entry's local time with this machine's offset from UTC at
// that time; APP-NAME the last part of the entry's executable name; MSGID
// the message number; MSG the message text. Every field of the entry is a
// parameter of the one structured-data element `dizez@32473` (32473 is the
// enterprise number kept for documentation); host, log and offset together
// name the entry wherever it goes. The parameters are listed in
// docs/dizez.1.md.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dizez/logreader.h"
#include "json_fields.h"

namespace dizez::tool {

constexpr char kShipSdId[] = "dizez@32473";

struct ShipContext {
  std::string host;   // HOSTNAME, already checked by CheckHostName
  std::string file;   // the followed log's path
  std::string logId;  // the log's generation (FollowMark::logId)
};

// The message for entry; every text is UTF-8 (other bytes read as Latin-1).
std::string FormatRfc5424(const logs::Entry& entry, const ShipContext& context);

// A message as FormatRfc5424 writes it, read back (by `log collect`).
struct ShippedMessage {
  std::string host;    // HOSTNAME
  JsonFields params;   // of the element dizez@32473, in order, escapes undone
  std::string message;  // MSG, as it stands
};
// nullopt for a text that is not an RFC 5424 message with an element
// dizez@32473.
std::optional<ShippedMessage> ParseRfc5424(std::string_view text);

// The syslog severity (0 to 7) of a level.
int SeverityOfLevel(int level);

// A PARAM-VALUE's text with `"`, `\` and `]` escaped by a backslash.
void AppendSdValue(std::string& out, std::string_view utf8);

// This machine's name, as a HOSTNAME may stand ("localhost" when it has
// none).
std::string ThisHostName();
// "" when name may stand as a HOSTNAME (1 to 255 printable ASCII
// characters, no space), else why not.
std::string CheckHostName(const std::string& name);

}  // namespace dizez::tool
