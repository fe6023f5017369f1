// A JSON object whose values are all strings, one to a line: what rsyslog
// hands `dizez log collect` for each message, and each line of the
// collector's HOST.jsonl files, read back at its start.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dizez::tool {

using JsonFields = std::vector<std::pair<std::string, std::string>>;

// The names and values of {"name":"value",...}, in their order, escapes
// undone (\uXXXX as UTF-8; other bytes as they stand); nullopt for any
// other text (a value that is not a string, a torn line).
std::optional<JsonFields> ParseJsonFields(std::string_view text);

// The value of name, or nullptr.
const std::string* FindField(const JsonFields& fields, std::string_view name);

}  // namespace dizez::tool
