// Desktop global memory on POSIX: blocks behind 16-bit handles, fixed at one
// address for their life, with lock counts.
#include <cstdlib>
#include <cstring>
#include <map>

#include "fault_table.h"
#include "handle_space.h"

namespace win {
namespace {

struct Block {
  void* address;
  DWORD size;
  unsigned locks;
};

constexpr HGLOBAL kNoBlock = 0;

struct Heap {
  std::map<HGLOBAL, Block> blocks;
  HGLOBAL lastIssued = kNoBlock;
};

Heap& TheHeap() {
  static Heap heap;
  return heap;
}

Block* BlockOf(HGLOBAL handle) {
  auto found = TheHeap().blocks.find(handle);
  return found == TheHeap().blocks.end() ? nullptr : &found->second;
}

HGLOBAL FreeHandle() {
  return NextFreeHandle(TheHeap().blocks, &TheHeap().lastIssued);
}

}  // namespace

/******************************************************************
 *  GlobalAlloc
 *
 * A block of bytes bytes, zero-filled with GMEM_ZEROINIT. GMEM_MOVEABLE and
 * GMEM_DDESHARE are accepted; every block stays at one address and belongs
 * to the process. A block of 0 bytes is a valid, empty block. 0 on failure.
 */
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  if (detail::Fails(fault::Service::Alloc)) return kNoBlock;
  const HGLOBAL handle = FreeHandle();
  if (handle == kNoBlock) return kNoBlock;
  // One byte at least, so that an empty block still has an address of its own.
  const size_t allocated = bytes == 0 ? 1 : bytes;
  void* address = (flags & GMEM_ZEROINIT) ? std::calloc(1, allocated) : std::malloc(allocated);
  if (address == nullptr) return kNoBlock;
  TheHeap().blocks[handle] = Block{address, bytes, 0};
  return handle;
}

/******************************************************************
 *  GlobalLock
 *
 * The block's address, the same each time; counts one lock. null for a
 * handle that is not a live block (no lock is counted then).
 */
void* GlobalLock(HGLOBAL block) {
  if (detail::Fails(fault::Service::Lock)) return nullptr;
  Block* found = BlockOf(block);
  if (found == nullptr) return nullptr;
  ++found->locks;
  return found->address;
}

/******************************************************************
 *  GlobalUnlock
 *
 * Takes one lock away. TRUE while the block is still locked afterwards;
 * FALSE once it is unlocked, or for a block that was not locked or is not
 * live.
 */
BOOL GlobalUnlock(HGLOBAL block) {
  Block* found = BlockOf(block);
  if (found == nullptr || found->locks == 0) return FALSE;
  --found->locks;
  return found->locks > 0 ? TRUE : FALSE;
}

/******************************************************************
 *  GlobalFree
 *
 * Frees an unlocked block: 0. A locked block, or a handle that is not a
 * live block, is left as it is and the handle is returned.
 */
HGLOBAL GlobalFree(HGLOBAL block) {
  Block* found = BlockOf(block);
  if (found == nullptr || found->locks > 0) return block;
  std::free(found->address);
  TheHeap().blocks.erase(block);
  return kNoBlock;
}

/******************************************************************
 *  GlobalSize
 *
 * The size asked for when the block was allocated; 0 for a bad handle.
 */
DWORD GlobalSize(HGLOBAL block) {
  const Block* found = BlockOf(block);
  return found ? found->size : 0;
}

namespace diag {

size_t LiveBlocks() {
  return TheHeap().blocks.size();
}

}  // namespace diag
}  // namespace win
