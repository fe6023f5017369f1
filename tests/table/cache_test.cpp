// The shared table cache: loading through the desktop's file and memory
// services, every failure of the load, look-ups in the block, and the
// refresh rule that keeps the cache in step with the control raising the
// error.
#include <filesystem>
#include <vector>

#include "table_fixture.h"

namespace table_test {
namespace {

using win::fault::Service;

// Two ways lead into the cache here: LoadTableCache takes a path directly, while Refresh goes by
// the table name and memory setting of the control. The cache itself is loaded, asked about and
// freed without naming a control, so it outlives a single case. Loops over cases therefore free it
// each time, or the block of one case would still answer in the next.
class TableCacheTest : public TableTest {
 protected:
  // The cache's answer for number: the record, or a number that cannot be
  // wanted (-32768 is never looked up here) for no record.
  MessageRecord CacheAnswer(int16_t number) {
    MessageRecord record{};
    // The look-up reports a miss only by returning 0, so a miss is turned into a record of its
    // own. One SameRecord then checks both whether a record was found and what it holds.
    if (LookupMessageInCache(Hctl(), number, &record) == 0) return NoRecord();
    return record;
  }
  static MessageRecord NoRecord() { return Expected(-32768, 0, "no record"); }

  // A path of exactly length bytes in the test's directory, its directory
  // names no longer than 100 bytes, every byte after the root fill.
  std::string PathOfLength(size_t length, char fill) {
    // The root and its slash must be shorter than length, since the subtraction that sizes the
    // rest is unsigned.
    std::string path = dir.Root() + "/";
    EXPECT_LT(path.size(), length);
    std::string rest(length - path.size(), fill);
    // A slash goes in after each 100 bytes of name: a rest of 250 bytes gets them at offsets 100
    // and 201, leaving names of 100, 100 and 48 bytes. The bound keeps the last byte from becoming
    // a slash, so the path ends in a file name and a caller may change that byte.
    for (size_t slash = kDirectoryNameBytes; slash + 1 < rest.size();
         slash += kDirectoryNameBytes + 1) {
      rest[slash] = '/';
    }
    return path + rest;
  }
  static constexpr size_t kDirectoryNameBytes = 100;

  void Refresh() { RefreshTableCache(Hctl()); }
  // Loads the cache through the refresh rule, as the next error would.
  void LoadThroughRefresh(const std::string& path) {
    // The name and the memory setting must be in place before Refresh, which decides by them
    // whether to load, keep or release. The assertion needs a function returning void and ends
    // only this helper, not the calling test.
    UseTable(path);
    SetMemoryEnabled(true);
    Refresh();
    ASSERT_TRUE(TableCacheLoaded());
  }
};

TEST_F(TableCacheTest, AnswersFromMemoryAfterTheFileIsGone) {
  const std::string path = WriteFile("t.dat", TableOf({{10, 3}, {20, 13}, {30, 23}}));
  const size_t blocks = win::diag::LiveBlocks();
  LoadThroughRefresh(path);
  EXPECT_EQ(win::diag::OpenFiles(), 0u);
  EXPECT_EQ(win::diag::LiveBlocks(), blocks + 2) << "the image and its index";

  // The file now holds level 99 for number 20, but its name is unchanged, so neither this refresh
  // nor the one after the removal may touch the block. Level 13 below shows that the old image
  // still answers.
  WriteFile("t.dat", TableOf({{20, 99}}));
  Refresh();
  std::filesystem::remove(path);
  Refresh();
  ASSERT_TRUE(TableCacheLoaded());
  EXPECT_TRUE(SameRecord(Expected(20, 13, MessageText(20)), CacheAnswer(20)));
  EXPECT_TRUE(SameRecord(Expected(10, 3, MessageText(10)), CacheAnswer(10)));
  EXPECT_TRUE(SameRecord(Expected(30, 23, MessageText(30)), CacheAnswer(30)));
  // The three misses differ in where the search ends: 25 falls between two records, 5 lies before
  // the first and 40 after the last.
  EXPECT_TRUE(SameRecord(NoRecord(), CacheAnswer(25)));
  EXPECT_TRUE(SameRecord(NoRecord(), CacheAnswer(5)));
  EXPECT_TRUE(SameRecord(NoRecord(), CacheAnswer(40)));

  EXPECT_EQ(FreeTableCache(0), 1);
  EXPECT_FALSE(TableCacheLoaded());
  EXPECT_EQ(win::diag::LiveBlocks(), blocks);
  EXPECT_EQ(FreeTableCache(0), 1) << "releasing nothing is harmless";
}

TEST_F(TableCacheTest, LooksUpInTheBlockAsTheFileLookUpDoes) {
  struct Case {
    const char* label;
    std::string bytes;
    int16_t wanted;
    MessageRecord expected;
    // An override of 0 leaves the stored level alone; any other value used here replaces the level
    // in the answer.
    int16_t override = 0;
    bool enabled = true;
  };
  const std::string tens = TableOf({{10, 3}, {20, 13}, {30, 23}});
  // The header must not pass for a record numbered 0, and a piece one byte short of a record must
  // not be compared. A search gives up at the first greater number, so 20 behind 30 is missed.
  // Numbers are read as signed: 0xFFFF is -1 and 0x8000 is -32768, both below 20, so the search
  // for 20 passes them.
  const std::vector<Case> cases = {
      {"found", tens, 20, Expected(20, 13, MessageText(20))},
      {"override 55", tens, 20, Expected(20, 55, MessageText(20)), 55},
      {"override 0", tens, 20, Expected(20, 13, MessageText(20)), 0},
      {"table switched off", tens, 20, NoRecord(), 0, false},
      {"header only", HeaderBytes(), 20, NoRecord()},
      {"header only, number 0", HeaderBytes(), 0, NoRecord()},
      {"shorter than a record", HeaderBytes().substr(0, 100), 0, NoRecord()},
      {"out of order", TableOf({{30, 23}, {20, 13}}), 20, NoRecord()},
      {"duplicates", HeaderBytes() + RecordBytes(20, 11, "first") + RecordBytes(20, 12, "second"),
       20, Expected(20, 11, "first")},
      {"trailing piece", TableOf({{10, 3}}) + RecordBytes(25, 7, "Piece").substr(0, 203), 25,
       NoRecord()},
      {"0x8000 and above", TableOf({{0x8000, 1}, {0xFFFF, 2}, {20, 13}}), 20,
       Expected(20, 13, MessageText(20))},
      {"a negative number", TableOf({{0x8000, 1}, {0xFFFF, 2}, {20, 13}}), -1,
       Expected(-1, 2, MessageText(-1))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every case writes to the same path, so the refresh rule would keep the previous case's
    // block. Freeing and loading directly gives each case its own bytes, and also loads the table
    // for the case where the control has it switched off.
    FreeTableCache(0);
    const std::string path = WriteFile("t.dat", c.bytes);
    ASSERT_EQ(LoadTableCache(path.c_str()), 1);
    UseTable(path, c.enabled);
    SetOverride(c.override);
    EXPECT_TRUE(SameRecord(c.expected, CacheAnswer(c.wanted)));
  }
}

TEST_F(TableCacheTest, AnOverrideNeverChangesTheBlock) {
  LoadThroughRefresh(WriteFile("t.dat", TableOf({{20, 13}})));
  SetOverride(55);
  EXPECT_TRUE(SameRecord(Expected(20, 55, MessageText(20)), CacheAnswer(20)));
  // Taking the override back without a reload must bring out 13 again, which it could not if 55
  // had been written into the block.
  SetOverride(0);
  EXPECT_TRUE(SameRecord(Expected(20, 13, MessageText(20)), CacheAnswer(20)));
}

TEST_F(TableCacheTest, FindsRecordsBeyondTheFirst64KB) {
  std::string bytes = HeaderBytes();
  constexpr uint16_t kRecords = 500;
  for (uint16_t n = 1; n <= kRecords; ++n) bytes += RecordBytes(n, n % 100, MessageText(n));
  ASSERT_GT(bytes.size(), 65536u);
  LoadThroughRefresh(WriteFile("big.dat", bytes));
  // Records take 204 bytes and the header fills the first such slot, so record n starts at 204 *
  // n. Record 321 covers bytes 65484 to 65687 and thus straddles the 65536 boundary; 320 and 322
  // are its neighbours on either side.
  for (int16_t n : {1, 320, 321, 322, 400, 499, 500}) {
    EXPECT_TRUE(SameRecord(Expected(n, n % 100, MessageText(n)), CacheAnswer(n))) << n;
  }
  EXPECT_TRUE(SameRecord(NoRecord(), CacheAnswer(501)));
}

// The refresh rule. Each case loads name1, rewrites the file named name2
// with other levels and refreshes with name2: the answer shows whether the
// cache was reloaded.
TEST_F(TableCacheTest, RefreshReloadsOnlyForADifferentName) {
  struct Case {
    const char* label;
    std::string first;
    std::string second;
    bool reloads;
  };
  // Names are compared as text, not as files: "./" in the path forces a reload although it leads
  // to the same file. The shorter name is a prefix of the longer, which catches a comparison that
  // stops at the end of the shorter one.
  const std::vector<Case> cases = {
      {"same name", "tables/t.dat", "tables/t.dat", false},
      {"letter case changed", "tables/t.dat", "tables/T.dat", true},
      {"one character shorter", "tables/t.datx", "tables/t.dat", true},
      {"another path to the same file", "tables/t.dat", "tables/./t.dat", true},
      {"another file", "tables/t.dat", "tables/u.dat", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FreeTableCache(0);
    std::filesystem::remove_all(PathOf("tables"));
    LoadThroughRefresh(WriteFile(c.first, TableOf({{10, 1}})));
    const std::string second = WriteFile(c.second, TableOf({{10, 2}}));
    // Taken after the first load, so that the difference counts only what the second refresh
    // opens.
    const unsigned opens = win::fault::Calls(Service::Open);
    UseTable(second);
    Refresh();
    ASSERT_TRUE(TableCacheLoaded());
    EXPECT_EQ(win::fault::Calls(Service::Open) - opens, c.reloads ? 1u : 0u);
    EXPECT_EQ(CacheAnswer(10).level, c.reloads ? 2 : 1);
  }
}

TEST_F(TableCacheTest, MemoryDisabledReleasesAndNeverLoads) {
  const size_t blocks = win::diag::LiveBlocks();
  const std::string path = WriteFile("t.dat", TableOf({{10, 3}}));
  LoadThroughRefresh(path);
  SetMemoryEnabled(false);
  Refresh();
  EXPECT_FALSE(TableCacheLoaded());
  EXPECT_EQ(win::diag::LiveBlocks(), blocks);
  // The cache is already empty here, so this second refresh shows that the setting also prevents a
  // load, beyond releasing what was there.
  const unsigned opens = win::fault::Calls(Service::Open);
  Refresh();
  EXPECT_FALSE(TableCacheLoaded());
  EXPECT_EQ(win::fault::Calls(Service::Open), opens) << "nothing is loaded while disabled";
  // The file look-up answers instead.
  EXPECT_TRUE(SameRecord(Expected(10, 3, MessageText(10)), FileLookup(10)));
}

TEST_F(TableCacheTest, EmptyNameReleasesAndLoadsNothing) {
  const size_t blocks = win::diag::LiveBlocks();
  LoadThroughRefresh(WriteFile("t.dat", TableOf({{10, 3}})));
  // Memory stays enabled from the load above, so the release can come only from the empty name.
  UseTable("");
  Refresh();
  EXPECT_FALSE(TableCacheLoaded());
  EXPECT_EQ(win::diag::LiveBlocks(), blocks);
  EXPECT_EQ(win::diag::OpenFiles(), 0u);
  MessageRecord record{};
  EXPECT_EQ(LookupMessageInFile(Hctl(), 10, &record), 0);
}

TEST_F(TableCacheTest, UnusableTableIsTriedAgainAtEachError) {
  struct Case {
    const char* label;
    bool exists;
    std::string bytes;
  };
  // The invalid header differs from a good one only in its level, 1 instead of 0. The last case
  // stops at 16 bytes, one short of the 17 that the header check needs: two for the number, two
  // for the level and 13 of text.
  const std::vector<Case> cases = {
      {"missing", false, ""},
      {"empty", true, ""},
      {"invalid header", true, RecordBytes(0, 1, "JX DIZ entry.")},
      {"shorter than a header check", true, HeaderBytes().substr(0, 16)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const size_t blocks = win::diag::LiveBlocks();
    const std::string path = PathOf("t.dat");
    std::filesystem::remove(path);
    if (c.exists) WriteFile("t.dat", c.bytes);
    UseTable(path);
    SetMemoryEnabled(true);
    // The second attempt shows that a failure is not remembered: the unchanged name must lead to
    // another open, not to a skipped load.
    for (unsigned attempt = 1; attempt <= 2; ++attempt) {
      const unsigned opens = win::fault::Calls(Service::Open);
      Refresh();
      EXPECT_FALSE(TableCacheLoaded());
      EXPECT_EQ(win::fault::Calls(Service::Open) - opens, 1u) << "attempt " << attempt;
      EXPECT_EQ(win::diag::OpenFiles(), 0u);
      EXPECT_EQ(win::diag::LiveBlocks(), blocks);
    }
    WriteFile("t.dat", TableOf({{10, 3}}));
    Refresh();
    EXPECT_TRUE(TableCacheLoaded()) << "a table that becomes usable is loaded";
    FreeTableCache(0);
  }
}

// Each desktop service the load needs, made to fail: no cache, no open
// file, no live block; the next load succeeds.
TEST_F(TableCacheTest, EachFailingServiceLeavesNothingBehind) {
  struct Case {
    const char* label;
    Service service;
    unsigned nth;
  };
  // The load opens the file, reads the header, seeks to the end and back, then reads the whole
  // file; nth picks which of the two seeks or reads fails.
  const std::vector<Case> cases = {
      {"open", Service::Open, 1},
      {"header read", Service::Read, 1},
      {"whole-file read", Service::Read, 2},
      {"seek to the end", Service::Seek, 1},
      {"seek back to the start", Service::Seek, 2},
      {"allocation", Service::Alloc, 1},
      {"lock", Service::Lock, 1},
  };
  const std::string path = WriteFile("t.dat", TableOf({{10, 3}, {20, 13}}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const size_t blocks = win::diag::LiveBlocks();
    // Starting each case from a reset keeps the injected count at one per case. The reset after
    // the checks disarms the fault, so the load that follows runs undisturbed.
    win::fault::Reset();
    win::fault::FailNth(c.service, c.nth);
    EXPECT_EQ(LoadTableCache(path.c_str()), 0);
    EXPECT_EQ(win::fault::Injected(), 1u) << "the fault was not reached";
    EXPECT_FALSE(TableCacheLoaded());
    EXPECT_EQ(win::diag::OpenFiles(), 0u);
    EXPECT_EQ(win::diag::LiveBlocks(), blocks);
    win::fault::Reset();
    EXPECT_EQ(LoadTableCache(path.c_str()), 1);
    FreeTableCache(0);
  }
}

TEST_F(TableCacheTest, FailedCloseDoesNotFailTheLoad) {
  const std::string path = WriteFile("t.dat", TableOf({{10, 3}}));
  win::fault::FailNth(Service::Close, 1);
  EXPECT_EQ(LoadTableCache(path.c_str()), 1);
  EXPECT_EQ(win::fault::Injected(), 1u);
  EXPECT_EQ(win::diag::OpenFiles(), 0u);
  // The direct load did not involve the control, but the look-up does: it answers only while the
  // control's table is switched on.
  UseTable(path);
  EXPECT_TRUE(SameRecord(Expected(10, 3, MessageText(10)), CacheAnswer(10)));
}

// Table names around and beyond the cache's 130-byte capacity: each is kept
// whole, so the same name compares equal (no reload, even with the file
// gone) and a name differing only in its last byte does not.
TEST_F(TableCacheTest, NamesOfAnyLengthCompareWhole) {
  for (size_t length : {129u, 130u, 131u, 300u}) {
    SCOPED_TRACE(length);
    const size_t blocks = win::diag::LiveBlocks();
    const std::string first = PathOfLength(length, 'a');
    std::string second = first;
    second.back() = 'b';
    // WriteFile takes a name relative to the root, so the root and its slash are cut off.
    // Comparing the returned path with the wanted one makes sure the cache is given a name of
    // exactly the intended length.
    ASSERT_EQ(WriteFile(first.substr(dir.Root().size() + 1), TableOf({{10, 1}})), first);
    ASSERT_EQ(WriteFile(second.substr(dir.Root().size() + 1), TableOf({{10, 2}})), second);
    LoadThroughRefresh(first);

    // With the file gone, a mistaken reload would fail and leave no cache, so the check below
    // cannot pass by loading the same content again.
    std::filesystem::remove(first);
    Refresh();
    EXPECT_TRUE(TableCacheLoaded()) << "an equal name must not reload";
    EXPECT_EQ(CacheAnswer(10).level, 1);

    UseTable(second);
    Refresh();
    ASSERT_TRUE(TableCacheLoaded());
    EXPECT_EQ(CacheAnswer(10).level, 2);

    FreeTableCache(0);
    EXPECT_EQ(win::diag::LiveBlocks(), blocks) << "the name goes with the cache";
    const std::string inRoot = first.substr(dir.Root().size() + 1);
    std::filesystem::remove_all(dir.Path(inRoot.substr(0, inRoot.find('/'))));
  }
}

TEST_F(TableCacheTest, LongNameThatCannotBeKeptFailsTheLoad) {
  // Three directories of 100 bytes carry the name well past 130 bytes whatever the root is, while
  // each part stays short enough for the file system.
  const std::string segment(100, 'e');
  const std::string path =
      WriteFile(segment + "/" + segment + "/" + segment + "/t.dat", TableOf({{10, 1}}));
  const size_t blocks = win::diag::LiveBlocks();
  // The first allocation succeeds and the second fails, so the block count below also proves that
  // the first block is given back.
  win::fault::FailNth(Service::Alloc, 2);
  EXPECT_EQ(LoadTableCache(path.c_str()), 0);
  EXPECT_EQ(win::fault::Injected(), 1u);
  EXPECT_FALSE(TableCacheLoaded());
  EXPECT_EQ(win::diag::OpenFiles(), 0u);
  EXPECT_EQ(win::diag::LiveBlocks(), blocks);
}

}  // namespace
}  // namespace table_test
