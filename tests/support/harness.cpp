// Message tables for tests, written record by record.
#include <stdexcept>

#include "support/fixture.h"

namespace dizez_test {
namespace {

constexpr size_t kFieldNumber = 2;
constexpr size_t kFieldLevel = 2;
constexpr size_t kFieldText = 200;
constexpr char kValidHeader[] = "JX DIZ entry.";
constexpr char kInvalidHeader[] = "JX DIZ ENTRY.";

void AppendInt16(std::string* bytes, int16_t value) {
  const auto bits = static_cast<uint16_t>(value);
  bytes->push_back(static_cast<char>(bits & 0xFF));
  bytes->push_back(static_cast<char>(bits >> 8));
}

void AppendRecord(std::string* bytes, int16_t number, int16_t level, const std::string& text) {
  if (text.size() > kFieldText) {
    throw std::length_error("a table text of " + std::to_string(text.size()) +
                            " bytes does not fit the 200-byte field");
  }
  AppendInt16(bytes, number);
  AppendInt16(bytes, level);
  bytes->append(text);
  bytes->append(kFieldText - text.size(), '\0');
}

}  // namespace

std::string TableBytes(const std::vector<TableRow>& rows, bool validHeader) {
  static_assert(kFieldNumber + kFieldLevel + kFieldText == 204, "a table record is 204 bytes");
  std::string bytes;
  AppendRecord(&bytes, 0, 0, validHeader ? kValidHeader : kInvalidHeader);
  for (const TableRow& row : rows) AppendRecord(&bytes, row.number, row.level, row.text);
  return bytes;
}

}  // namespace dizez_test
