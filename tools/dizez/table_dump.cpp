// Dumping a table file to a source that compiles back to the same bytes:
// each record's text is written up to its padding, and a %pad directive is
// written wherever the padding changes from zero bytes to spaces or back.
#include <cstring>

#include "table/record.h"
#include "table_text.h"
#include "table_tools.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr int16_t kLowestNumber = 1;
constexpr char kZeroFill = '\0';
constexpr char kSpaceFill = ' ';

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// The text of a 200-byte field without its padding. The padding is the run
// of the field's last byte when that is a zero byte or a space; a field that
// ends in anything else is all text and keeps the padding in force. Under
// space padding, a zero byte right after a blank is the compiler's mark of
// a text that ends in blanks: the text stops before it.
std::string_view Unpadded(const char* field, char* fill) {
  const char last = field[kMessageTextSize - 1];
  size_t length = kMessageTextSize;
  if (last == kZeroFill || last == kSpaceFill) {
    *fill = last;
    while (length > 0 && field[length - 1] == last) --length;
  }
  if (last == kSpaceFill && length >= 2 && field[length - 1] == kZeroFill &&
      IsBlank(field[length - 2])) {
    --length;
  }
  return std::string_view(field, length);
}

void AppendPad(std::string* out, char* current, char wanted) {
  if (*current == wanted) return;
  *current = wanted;
  *out += wanted == kZeroFill ? "%pad zero\n" : "%pad space\n";
}

std::string NotCompilable(const std::string& fileName, const std::string& why) {
  return Shortened(fileName) + ": " + why +
         "; dump takes only tables that the compiler writes (see dizez table check)";
}

}  // namespace

std::string DumpTable(const std::string& bytes, const std::string& fileName) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < kRecordSize || !IsValidTableHeader(data, bytes.size())) {
    throw Failure(NotCompilable(fileName, "no valid header record"));
  }
  if (bytes.size() % kRecordSize != 0) {
    throw Failure(NotCompilable(fileName, "a trailing piece of " +
                                              std::to_string(bytes.size() % kRecordSize) +
                                              " bytes follows the last record"));
  }
  const size_t count = bytes.size() / kRecordSize - 1;
  std::string out = "# message table, " + std::to_string(count) + " messages\n";
  char current = kZeroFill;

  MessageRecord header{};
  DecodeMessageRecord(data, &header);
  char fill = current;
  const std::string_view headerText = Unpadded(header.text, &fill);
  if (headerText != std::string_view(kHeaderText, kHeaderTextSize) || fill != kZeroFill) {
    AppendPad(&out, &current, fill);
    out += "%header " + WriteSourceText(headerText) + "\n";
  }

  int16_t previous = 0;
  for (size_t i = 1; i <= count; ++i) {
    MessageRecord record{};
    DecodeMessageRecord(data + i * kRecordSize, &record);
    if (record.number < kLowestNumber || record.number <= previous) {
      throw Failure(NotCompilable(
          fileName, "record " + std::to_string(i) + " has number " + std::to_string(record.number) +
                        (record.number < kLowestNumber ? ", at or below 0"
                                                       : ", not above the number before it")));
    }
    previous = record.number;
    fill = current;
    const std::string_view text = Unpadded(record.text, &fill);
    AppendPad(&out, &current, fill);
    out += std::to_string(record.number) + " " + std::to_string(record.level) + " " +
           WriteSourceText(text) + "\n";
  }
  return out;
}

}  // namespace dizez::tool
