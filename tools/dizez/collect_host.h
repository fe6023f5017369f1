// Inside the collector's store (collect_store.h): one sending host's files
// and marks, and the key that names an entry.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "collect_store.h"
#include "json_fields.h"

namespace dizez::tool {

// (host, log generation): the entries of one log of one machine, in order.
using CollectKey = std::pair<std::string, std::string>;

struct CollectStore::Host {
  std::string path;  // the directory and the file stem: PATH.csv, PATH.jsonl ...
  int csv = -1;      // open for appending, or -1 while closed
  int jsonl = -1;
  int other = -1;
  uint64_t csvSize = 0;  // as written so far
  uint64_t jsonlSize = 0;
  std::map<CollectKey, uint64_t> marks;  // the highest offset written
  bool reconciled = false;  // the marks found again from the files
  uint64_t since = 0;       // entries written since the marks were saved
  uint64_t used = 0;        // when last written, for closing the oldest
};

// The key of an entry's fields (host, log), when both name one: printable
// ASCII without spaces, as a marks file holds them.
std::optional<CollectKey> KeyOf(const JsonFields& fields);
// Its offset, a decimal number.
std::optional<uint64_t> OffsetOf(const JsonFields& fields);

// Writes all of bytes to fd; false with errno set.
bool WriteAll(int fd, std::string_view bytes);

}  // namespace dizez::tool
