// The control library for test programs, and message tables written record
// by record.
#include "support/harness.h"

#include <stdexcept>

#include "control/control.h"
#include "library/library.h"

namespace dizez_test {

std::shared_ptr<dizez::Library> ControlLibrary() {
  // The shared pointer itself lives on the heap and is never deleted, so its count cannot fall to
  // zero at exit.
  static auto* library = new std::shared_ptr<dizez::Library>(dizez::RegisterStaticLibrary(
      kModuleName, dizez::StaticEntryPoints{LibMain, VBINITCC, VBTERMCC, WEP, &kLibraryResources}));
  return *library;
}

namespace {

constexpr size_t kFieldNumber = 2;
constexpr size_t kFieldLevel = 2;
constexpr size_t kFieldText = 200;
constexpr char kValidHeader[] = "JX DIZ entry.";
// Differs from the valid header only in the case of the last word.
constexpr char kInvalidHeader[] = "JX DIZ ENTRY.";

void AppendInt16(std::string* bytes, int16_t value) {
  // Unsigned bits make the shift plain for negative values: -2 is 0xFFFE and is stored as FE, then
  // FF.
  const auto bits = static_cast<uint16_t>(value);
  bytes->push_back(static_cast<char>(bits & 0xFF));
  bytes->push_back(static_cast<char>(bits >> 8));
}

void AppendRecord(std::string* bytes, int16_t number, int16_t level, const std::string& text,
                  char pad) {
  // A longer text would make the pad count below wrap around to a huge size. A text of exactly 200
  // bytes gets no padding, hence no terminator.
  if (text.size() > kFieldText) {
    throw std::length_error("a table text of " + std::to_string(text.size()) +
                            " bytes does not fit the 200-byte field");
  }
  AppendInt16(bytes, number);
  AppendInt16(bytes, level);
  bytes->append(text);
  bytes->append(kFieldText - text.size(), pad);
}

}  // namespace

std::string TableBytes(const std::vector<TableRow>& rows, bool validHeader, char pad) {
  static_assert(kFieldNumber + kFieldLevel + kFieldText == 204, "a table record is 204 bytes");
  std::string bytes;
  bytes.reserve((rows.size() + 1) * (kFieldNumber + kFieldLevel + kFieldText));
  // The header is a record like the others, with number and level 0, so two rows make 3 * 204 =
  // 612 bytes.
  AppendRecord(&bytes, 0, 0, validHeader ? kValidHeader : kInvalidHeader, pad);
  for (const TableRow& row : rows) AppendRecord(&bytes, row.number, row.level, row.text, pad);
  return bytes;
}

}  // namespace dizez_test
