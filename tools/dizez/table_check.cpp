// Checking a table file as its look-ups read it: the header, the whole
// records, a trailing piece, and every record that no look-up can find
// (numbered at or below 0, or behind a record with an equal or greater
// number, where every look-up for it stops).
#include <algorithm>

#include "table/record.h"
#include "table_tools.h"
#include "tool_error.h"

namespace dizez::tool {
namespace {

constexpr int16_t kLowestLookedUp = 1;

// Why the header is invalid, or "" when it is valid.
std::string HeaderProblem(const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.empty()) return "the file is empty";
  if (bytes.size() < kHeaderCheckSize) {
    return "the file is " + std::to_string(bytes.size()) + " bytes, too short for a header";
  }
  const int16_t number = DecodeInt16(data + kNumberOffset);
  if (number != 0) return "the header's number is " + std::to_string(number) + ", not 0";
  const int16_t level = DecodeInt16(data + kLevelOffset);
  if (level != 0) return "the header's level is " + std::to_string(level) + ", not 0";
  if (!IsValidTableHeader(data, bytes.size())) {
    return std::string("the header's text does not begin with \"") + kHeaderText + "\"";
  }
  return "";
}

std::string Plural(size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string Record(size_t index, int16_t number) {
  return "record " + std::to_string(index) + " (number " + std::to_string(number) + ")";
}

}  // namespace

TableReport CheckTable(const std::string& bytes, const std::string& fileName) {
  TableReport report;
  const std::string prefix = Shortened(fileName) + ": ";
  const size_t whole = bytes.size() / kRecordSize;
  const size_t messages = whole > 0 ? whole - 1 : 0;
  const size_t trailing = bytes.size() % kRecordSize;

  const std::string header = HeaderProblem(bytes);
  if (!header.empty()) {
    report.summary = prefix + "invalid header, " + Plural(messages, "message", "messages");
    report.findings.push_back(prefix + "invalid header: " + header +
                              "; every look-up answers with the invalid-table text");
  } else {
    report.summary = prefix + "valid header, " + Plural(messages, "message", "messages");
  }
  if (trailing != 0) {
    report.findings.push_back(
        prefix + "a trailing piece of " + Plural(trailing, "byte", "bytes") +
        (whole == 0 ? " holds no whole record"
                    : " after record " + std::to_string(messages) + " is never read"));
  }
  if (!header.empty()) return report;

  // A look-up for N stops at the first record numbered N or more. Such a
  // record is always one that set a new highest number, so the records that
  // did, in file order, answer each question with one binary search.
  struct Peak {
    int16_t number;
    size_t index;
  };
  std::vector<Peak> peaks;
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  for (size_t i = 1; i < whole; ++i) {
    const int16_t number = DecodeInt16(data + i * kRecordSize + kNumberOffset);
    if (number < kLowestLookedUp) {
      report.findings.push_back(prefix + Record(i, number) +
                                " is numbered at or below 0: no look-up ever finds it");
      continue;
    }
    const auto stop = std::lower_bound(peaks.begin(), peaks.end(), number,
                                       [](const Peak& peak, int16_t n) { return peak.number < n; });
    if (stop == peaks.end()) {
      peaks.push_back({number, i});
      continue;
    }
    report.findings.push_back(
        prefix + Record(i, number) +
        (stop->number == number ? " repeats the number of record " + std::to_string(stop->index)
                                : " is out of order after " + Record(stop->index, stop->number)) +
        ": no look-up ever finds it");
  }
  return report;
}

}  // namespace dizez::tool
