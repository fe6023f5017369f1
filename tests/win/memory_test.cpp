// Global memory: blocks fixed at one address, zero-filling, lock counts and
// the desktop's refusals to free.
#include <cstring>
#include <set>
#include <vector>

#include "test_support.h"

namespace {

using namespace win;

// Drives the global-memory calls through handles and checks addresses, sizes, lock counts and
// refusals. A handle from GlobalAlloc is locked to get an address, and its locks must be undone
// before GlobalFree takes it; GlobalFree answers 0 for success and gives the handle back when it
// refuses. The inherited fixture compares live-block counts before and after, so a test must free
// what it allocated.
class MemoryTest : public wintest::DesktopTest {};

TEST_F(MemoryTest, ZeroInitFillsAndTheAddressStaysPut) {
  constexpr DWORD kSize = 200000;  // past 64 KB
  const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT, kSize);
  ASSERT_NE(block, 0);
  EXPECT_EQ(GlobalSize(block), kSize);
  auto* bytes = static_cast<unsigned char*>(GlobalLock(block));
  ASSERT_NE(bytes, nullptr);
  for (DWORD i = 0; i < kSize; ++i) ASSERT_EQ(bytes[i], 0) << "at " << i;
  std::memset(bytes, 0xAB, kSize);
  // This second lock raises the count to 2, so the unlocks below answer TRUE at 1 and FALSE at 0.
  // FALSE here means fully unlocked, not failed.
  EXPECT_EQ(GlobalLock(block), bytes);
  EXPECT_EQ(GlobalUnlock(block), TRUE) << "one lock is left";
  EXPECT_EQ(GlobalUnlock(block), FALSE);
  EXPECT_EQ(GlobalLock(block), bytes);
  EXPECT_EQ(bytes[kSize - 1], 0xAB);
  EXPECT_EQ(GlobalUnlock(block), FALSE);
  EXPECT_EQ(GlobalFree(block), 0);
}

TEST_F(MemoryTest, LockedAndUnknownBlocksAreNotFreed) {
  const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE, 16);
  ASSERT_NE(block, 0);
  ASSERT_NE(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalFree(block), block) << "locked";
  EXPECT_EQ(diag::LiveBlocks(), 1u);
  EXPECT_EQ(GlobalUnlock(block), FALSE);
  EXPECT_EQ(GlobalUnlock(block), FALSE) << "not locked any more";
  EXPECT_EQ(GlobalFree(block), 0);
  // No allocation comes between the two frees, so the handle cannot have passed to a new block.
  EXPECT_EQ(GlobalFree(block), block) << "freed twice";
  EXPECT_EQ(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_EQ(GlobalUnlock(block), FALSE);
}

TEST_F(MemoryTest, HandlesAreDistinctAndNotReusedAtOnce) {
  std::set<HGLOBAL> seen;
  HGLOBAL previous = 0;
  for (int i = 0; i < 50; ++i) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 8);
    ASSERT_NE(block, 0);
    EXPECT_TRUE(seen.insert(block).second) << "handle " << block << " came back";
    // Freeing one round late keeps a block alive during the next allocation. The set keeps freed
    // handles too, so reusing either kind fails the insert.
    if (previous) {
      EXPECT_EQ(GlobalFree(previous), 0);
    }
    previous = block;
  }
  EXPECT_EQ(diag::LiveBlocks(), 1u);
  EXPECT_EQ(GlobalFree(previous), 0);
}

// Round the whole handle space and back: a block that stays alive keeps its
// handle to itself, and once all 65,535 handles are alive, allocating fails
// until one is freed.
TEST_F(MemoryTest, HandlesGoRoundTheSpaceAndRunOutOnlyWhenAllAreAlive) {
  constexpr size_t kHandles = 0xFFFF;
  const HGLOBAL kept = GlobalAlloc(GMEM_MOVEABLE, 4);
  ASSERT_NE(kept, 0);
  // These 66,535 rounds exceed the 65,535 handles, so the choice of handles must wrap and step
  // over the kept one.
  for (size_t i = 0; i < kHandles + 1000; ++i) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1);
    ASSERT_NE(block, 0);
    ASSERT_NE(block, kept);
    ASSERT_EQ(GlobalFree(block), 0);
  }
  EXPECT_EQ(GlobalSize(kept), 4u);

  std::vector<HGLOBAL> all{kept};
  while (all.size() < kHandles) {
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 1);
    ASSERT_NE(block, 0) << "after " << all.size() << " live blocks";
    all.push_back(block);
  }
  EXPECT_EQ(std::set<HGLOBAL>(all.begin(), all.end()).size(), kHandles);
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 1), 0) << "every handle is alive";
  const HGLOBAL freed = all[all.size() / 2];
  ASSERT_EQ(GlobalFree(freed), 0);
  // The new block takes over the freed handle, so the vector again lists exactly the live blocks
  // and the loop below frees each one once.
  EXPECT_EQ(GlobalAlloc(GMEM_MOVEABLE, 1), freed) << "the one free handle";
  for (const HGLOBAL block : all) ASSERT_EQ(GlobalFree(block), 0);
  EXPECT_EQ(diag::LiveBlocks(), 0u);
}

TEST_F(MemoryTest, AnEmptyBlockHasAnAddress) {
  const HGLOBAL block = GlobalAlloc(GMEM_FIXED, 0);
  ASSERT_NE(block, 0);
  EXPECT_EQ(GlobalSize(block), 0u);
  EXPECT_NE(GlobalLock(block), nullptr);
  EXPECT_EQ(GlobalUnlock(block), FALSE);
  EXPECT_EQ(GlobalFree(block), 0);
}

}  // namespace
