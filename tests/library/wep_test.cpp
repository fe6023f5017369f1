// The exit routine: unloading the library releases the shared table cache.
#include <cstdio>
#include <cstring>
#include <string>

#include "../control/errctl_fixture.h"
#include "table/record.h"
#include "table/table.h"

namespace {

// A table file of a header and one message, written by the test.
std::string WriteTable() {
  const std::string name = ::testing::TempDir() + "wep_table.dat";
  uint8_t bytes[2 * kRecordSize] = {};
  MessageRecord header{};
  std::memcpy(header.text, kHeaderText, kHeaderTextSize);
  EncodeMessageRecord(header, bytes);
  MessageRecord message{};
  message.number = 7;
  message.level = 12;
  std::memcpy(message.text, "Disk full", 9);
  EncodeMessageRecord(message, bytes + kRecordSize);
  FILE* file = std::fopen(name.c_str(), "wb");
  EXPECT_NE(file, nullptr);
  EXPECT_EQ(std::fwrite(bytes, 1, sizeof bytes, file), sizeof bytes);
  std::fclose(file);
  return name;
}

TEST(LibraryExit, ExitRoutineReleasesTheTableCache) {
  const std::string table = WriteTable();
  const size_t blocks = win::diag::LiveBlocks();
  ASSERT_FALSE(TableCacheLoaded());
  ASSERT_EQ(LoadTableCache(table.c_str()), 1);
  ASSERT_TRUE(TableCacheLoaded());
  EXPECT_EQ(WEP(0), 1);
  EXPECT_FALSE(TableCacheLoaded());
  EXPECT_EQ(win::diag::LiveBlocks(), blocks);
  // With nothing loaded it is harmless.
  EXPECT_EQ(WEP(0), 1);
  std::remove(table.c_str());
}

}  // namespace
