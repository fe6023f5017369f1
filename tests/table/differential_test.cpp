// The two look-ups answer alike: for every number around a table's range,
// the file look-up and the cache agree on found or not found, and on the
// record when found.
#include <algorithm>
#include <set>
#include <vector>

#include "table_fixture.h"

namespace table_test {
namespace {

// Builds tables as bytes together with the set of numbers they hold, then asks both look-ups for
// the same numbers and compares the answers. No expected records are written down: each look-up is
// the measure of the other. The set only steers which numbers are asked, so that stored numbers
// far outside the tested range are tried too.
struct Table {
  const char* label;
  std::string bytes;
  std::set<int16_t> numbers;  // the numbers the table holds, as read
};

Table Generated(const char* label, const std::vector<uint16_t>& stored,
                const std::string& tail = "") {
  Table table{label, HeaderBytes(), {}};
  for (uint16_t n : stored) {
    // Kept as the signed value a look-up compares: 0xFFF0 becomes -16 and 0x9000 becomes -28672.
    const auto number = static_cast<int16_t>(n);
    table.bytes += RecordBytes(n, static_cast<uint16_t>(n % 97), MessageText(number));
    table.numbers.insert(number);
  }
  table.bytes += tail;
  return table;
}

std::vector<Table> Tables() {
  std::vector<uint16_t> big;
  for (uint16_t n = 2; n <= 1200; n += 2) big.push_back(n);  // 600 records, about 122 KB
  std::vector<Table> tables = {
      Generated("ascending", {1, 2, 3, 10, 20, 30}),
      Generated("out of order", {10, 30, 20, 40, 35}),
      Generated("duplicates", {5, 10, 10, 10, 15}),
      Generated("trailing piece", {10, 20}, RecordBytes(25, 1, "Piece").substr(0, 150)),
      Generated("0x8000 and above", {0x8000, 0xFFF0, 0xFFFF, 0, 3, 0x9000, 8}),
      Generated("above 64 KB", big),
  };
  // The same record text used twice with different levels, found first.
  Table dup{"duplicate with other text",
            HeaderBytes() + RecordBytes(7, 1, "one") + RecordBytes(7, 2, "two") +
                RecordBytes(9, 3, "nine"),
            {7, 9}};
  tables.push_back(dup);
  return tables;
}

class DifferentialTest : public TableTest {};

TEST_F(DifferentialTest, FileAndCacheGiveTheSameAnswer) {
  for (const Table& table : Tables()) {
    SCOPED_TRACE(table.label);
    const std::string path = WriteFile("t.dat", table.bytes);
    UseTable(path);
    SetMemoryEnabled(true);
    FreeTableCache(0);
    RefreshTableCache(Hctl());
    ASSERT_TRUE(TableCacheLoaded());

    std::set<int> wanted(table.numbers.begin(), table.numbers.end());
    const int highest = *std::max_element(table.numbers.begin(), table.numbers.end());
    for (int n = -5; n <= highest + 5; ++n) wanted.insert(n);
    size_t foundCount = 0;
    for (int16_t override : {0, 55}) {
      SetOverride(override);
      for (int w : wanted) {
        const auto number = static_cast<int16_t>(w);
        MessageRecord fromFile{}, fromCache{};
        const bool fileFound = LookupMessageInFile(Hctl(), number, &fromFile) == 1;
        const bool cacheFound = LookupMessageInCache(Hctl(), number, &fromCache) == 1;
        ASSERT_EQ(fileFound, cacheFound) << "number " << number << ", override " << override;
        if (fileFound) {
          ++foundCount;
          EXPECT_TRUE(SameRecord(fromFile, fromCache)) << "number " << number;
        }
      }
    }
    EXPECT_GT(foundCount, 0u) << "the table must hold findable numbers";
  }
}

}  // namespace
}  // namespace table_test
