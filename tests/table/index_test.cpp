// The cache's look-up index against the plain walk and the file look-up, on
// random tables of every awkward shape: out of order, duplicate and negative
// numbers, trailing pieces, header only, the table switched off, overrides.
// Also what the index costs and what happens when it cannot be had.
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "table/cacheindex.h"
#include "table/diagnostics.h"
#include "table_fixture.h"

namespace table_test {
namespace {

using win::fault::Service;

// One random table: its bytes, and the numbers worth looking up in it.
struct RandomTable {
  std::string bytes;
  std::set<int16_t> wanted;
};

// Shapes of the number sequence.
enum class Shape { Ascending, AscendingWithSlips, Shuffled, FewValues, HeaderOnly };

RandomTable MakeTable(std::mt19937& rng, Shape shape, size_t records) {
  std::uniform_int_distribution<int> anyNumber(-32768, 32767);
  std::uniform_int_distribution<int> smallNumber(-3, 12);
  std::uniform_int_distribution<int> step(0, 3);  // 0 makes a duplicate
  std::uniform_int_distribution<int> percent(0, 99);
  RandomTable table{HeaderBytes(), {-32768, -1, 0, 1, 32767}};
  if (shape == Shape::HeaderOnly) records = 0;
  int running = anyNumber(rng) / 2;
  for (size_t i = 0; i < records; ++i) {
    int number = 0;
    switch (shape) {
      case Shape::Ascending:
        running += step(rng);
        number = running;
        break;
      case Shape::AscendingWithSlips:
        running += step(rng);
        number = percent(rng) < 10 ? running - 1 - step(rng) * 40 : running;
        break;
      case Shape::Shuffled:
        number = anyNumber(rng);
        break;
      case Shape::FewValues:
        number = smallNumber(rng);
        break;
      case Shape::HeaderOnly:
        break;
    }
    const auto stored = static_cast<int16_t>(number);  // wraps like a stored 16-bit value
    table.bytes += RecordBytes(static_cast<uint16_t>(stored), static_cast<uint16_t>(i),
                               "Record " + std::to_string(i));
    for (int near = -1; near <= 1; ++near) table.wanted.insert(static_cast<int16_t>(stored + near));
  }
  for (int i = 0; i < 20; ++i) table.wanted.insert(static_cast<int16_t>(anyNumber(rng)));
  // Sometimes a trailing piece, whose first two bytes hold a wanted number.
  if (percent(rng) < 50) {
    const int16_t hidden = *std::next(table.wanted.begin(), rng() % table.wanted.size());
    const std::string piece = RecordBytes(static_cast<uint16_t>(hidden), 1, "Piece");
    table.bytes += piece.substr(0, 2 + rng() % (kRecordSize - 2));
  }
  return table;
}

class IndexTest : public TableTest {
 protected:
  // Looks every wanted number up three ways and compares: the cache (index),
  // the walk, and the file look-up.
  void CompareAll(const RandomTable& table, const char* label) {
    for (int16_t number : table.wanted) {
      MessageRecord indexed{}, walked{};
      const int byIndex = LookupMessageInCache(Hctl(), number, &indexed);
      const int byWalk = WalkMessageInCache(Hctl(), number, &walked);
      MessageRecord fromFile{};
      const int byFile = LookupMessageInFile(Hctl(), number, &fromFile);
      ASSERT_EQ(byIndex, byWalk) << label << ": number " << number;
      ASSERT_EQ(byWalk, byFile) << label << ": number " << number;
      if (byWalk == 1) {
        ASSERT_TRUE(SameRecord(walked, indexed)) << label << ": number " << number;
        ASSERT_TRUE(SameRecord(walked, fromFile)) << label << ": number " << number;
      }
    }
  }
};

TEST_F(IndexTest, IndexWalkAndFileAgreeOnRandomTables) {
  struct Setting {
    const char* label;
    bool enabled;
    int16_t override;
  };
  const Setting settings[] = {
      {"plain", true, 0}, {"override 55", true, 55}, {"override -7", true, -7}, {"off", false, 0}};
  const Shape shapes[] = {Shape::Ascending, Shape::AscendingWithSlips, Shape::Shuffled,
                          Shape::FewValues, Shape::HeaderOnly};
  constexpr unsigned kSeed = 20261222;
  std::mt19937 rng(kSeed);
  const size_t sizes[] = {1, 2, 3, 17, 200, 700};
  size_t tables = 0;
  for (Shape shape : shapes) {
    for (size_t records : sizes) {
      const RandomTable table = MakeTable(rng, shape, records);
      const std::string path = WriteFile("random.dat", table.bytes);
      FreeTableCache(0);
      ASSERT_EQ(LoadTableCache(path.c_str()), 1);
      ASSERT_EQ(TableCacheIndexed(), shape != Shape::HeaderOnly);
      for (const Setting& setting : settings) {
        UseTable(path, setting.enabled);
        SetOverride(setting.override);
        const std::string label = std::string("shape ") + std::to_string(int(shape)) + ", " +
                                  std::to_string(records) + " records, " + setting.label;
        CompareAll(table, label.c_str());
        if (HasFatalFailure()) return;
      }
      ++tables;
    }
  }
  EXPECT_EQ(tables, std::size(shapes) * std::size(sizes));
}

// The walk and the index over images alone, without files: many more
// tables, every number of a small range.
TEST_F(IndexTest, IndexStopsWhereTheWalkStops) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> value(-6, 6);
  std::uniform_int_distribution<int> length(0, 40);
  for (int round = 0; round < 2000; ++round) {
    std::string bytes = HeaderBytes();
    const int count = length(rng);
    for (int i = 0; i < count; ++i) {
      bytes += RecordBytes(static_cast<uint16_t>(value(rng)), 0, std::to_string(i));
    }
    const auto* image = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto recordCount = static_cast<int32_t>(bytes.size() / kRecordSize);
    CacheIndex index{};
    ASSERT_EQ(BuildCacheIndex(image, recordCount, &index), 1);
    for (int n = -8; n <= 8; ++n) {
      const auto number = static_cast<int16_t>(n);
      MessageRecord walked{};
      const int byWalk = WalkCacheImage(image, recordCount, number, 0, &walked);
      const int32_t stop = FindInCacheIndex(index, number);
      const bool indexFinds =
          stop < recordCount && DecodeInt16(image + stop * kRecordSize + kNumberOffset) == number;
      ASSERT_EQ(byWalk == 1, indexFinds) << "round " << round << ", number " << n;
      if (byWalk == 1) {
        EXPECT_EQ(walked.text, std::to_string(stop - 1)) << "the first of equal numbers";
      }
    }
    FreeCacheIndex(&index);
  }
}

// A loaded cache costs the file's size and two bytes a message record.
TEST_F(IndexTest, CacheCostsTheFileAndTwoBytesARecord) {
  for (size_t records : {0u, 1u, 321u, 1000u}) {
    std::string bytes = HeaderBytes();
    for (size_t i = 1; i <= records; ++i) {
      bytes += RecordBytes(static_cast<uint16_t>(i), 1, MessageText(static_cast<int16_t>(i)));
    }
    bytes += "tail";
    const std::string path = WriteFile("t.dat", bytes);
    FreeTableCache(0);
    const size_t blocks = win::diag::LiveBlocks();
    ASSERT_EQ(LoadTableCache(path.c_str()), 1);
    win::HGLOBAL image = 0, index = 0;
    TableCacheBlocks(&image, &index);
    EXPECT_EQ(win::GlobalSize(image), bytes.size());
    const size_t indexBytes = index == 0 ? 0 : win::GlobalSize(index);
    EXPECT_EQ(indexBytes, 2 * records) << records << " records";
    EXPECT_EQ(win::diag::LiveBlocks(), blocks + 1 + (index != 0 ? 1 : 0));
    FreeTableCache(0);
    TableCacheBlocks(&image, &index);
    EXPECT_EQ(image, 0);
    EXPECT_EQ(win::diag::LiveBlocks(), blocks);
  }
}

// When the index's block cannot be had (or locked), the cache loads all the
// same and the walk answers.
TEST_F(IndexTest, WithoutItsBlockTheCacheIsWalked) {
  const std::string path =
      WriteFile("t.dat", TableOf({{10, 3}, {30, 5}, {20, 4}, {40, 6}, {40, 7}}));
  UseTable(path);
  for (Service service : {Service::Alloc, Service::Lock}) {
    SCOPED_TRACE(win::fault::NameOf(service));
    FreeTableCache(0);
    const size_t blocks = win::diag::LiveBlocks();
    win::fault::Reset();
    win::fault::FailNth(service, 2);  // the image's is the first
    ASSERT_EQ(LoadTableCache(path.c_str()), 1);
    EXPECT_EQ(win::fault::Injected(), 1u);
    EXPECT_FALSE(TableCacheIndexed());
    EXPECT_EQ(win::diag::LiveBlocks(), blocks + 1);
    RandomTable table{TableOf({}), {5, 10, 20, 30, 35, 40, 41}};
    CompareAll(table, "walked");
    MessageRecord record{};
    EXPECT_EQ(LookupMessageInCache(Hctl(), 20, &record), 0) << "after a greater number";
    ASSERT_EQ(LookupMessageInCache(Hctl(), 40, &record), 1);
    EXPECT_EQ(record.level, 6);
    FreeTableCache(0);
    EXPECT_EQ(win::diag::LiveBlocks(), blocks);
  }
}

}  // namespace
}  // namespace table_test
