// Desktop global memory on POSIX: blocks behind 16-bit handles, fixed at one
// address for their life, with lock counts.
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "fault_table.h"
#include "handle_space.h"

namespace win {
namespace {

struct Block {
  void* address;  // null: no live block has this handle
  DWORD size;
  unsigned locks;
};

constexpr HGLOBAL kNoBlock = 0;

// The blocks by handle, in chunks of consecutive handles: a chunk exists
// while one of its blocks lives, or while handles are being issued from it.
// Handles go round the handle space, so the few live blocks of a run sit in
// a chunk or two, and the table stays small however many blocks come and
// go.
constexpr int kChunkBits = 8;
constexpr size_t kChunkSize = size_t{1} << kChunkBits;
constexpr size_t kChunkCount = (size_t{kLastHandle} + 1) / kChunkSize;

struct Chunk {
  Block blocks[kChunkSize] = {};
  size_t live = 0;
};

struct Heap {
  std::unique_ptr<Chunk> chunks[kChunkCount];
  size_t live = 0;
  HGLOBAL lastIssued = kNoBlock;
};

constinit Heap g_heap;

size_t ChunkOf(HGLOBAL handle) {
  return handle >> kChunkBits;
}

Block* BlockOf(HGLOBAL handle) {
  Chunk* chunk = g_heap.chunks[ChunkOf(handle)].get();
  if (chunk == nullptr) return nullptr;
  Block& block = chunk->blocks[handle & (kChunkSize - 1)];
  return block.address != nullptr ? &block : nullptr;
}

void ReleaseIfEmpty(size_t chunk) {
  if (g_heap.chunks[chunk] != nullptr && g_heap.chunks[chunk]->live == 0) {
    g_heap.chunks[chunk].reset();
  }
}

// The next handle round the handle space that no live block has. A chunk
// the issuing leaves is released if none of its blocks lives.
HGLOBAL FreeHandle() {
  for (unsigned tries = 0; tries < kLastHandle; ++tries) {
    const HGLOBAL previous = g_heap.lastIssued;
    const HGLOBAL next = previous == kLastHandle ? 1 : static_cast<HGLOBAL>(previous + 1);
    g_heap.lastIssued = next;
    if (ChunkOf(previous) != ChunkOf(next)) ReleaseIfEmpty(ChunkOf(previous));
    if (BlockOf(next) == nullptr) return next;
  }
  return kNoBlock;
}

// Files a new live block under its handle; false when no memory is left
// for the table.
bool Keep(HGLOBAL handle, const Block& block) {
  std::unique_ptr<Chunk>& chunk = g_heap.chunks[ChunkOf(handle)];
  if (chunk == nullptr) {
    chunk.reset(new (std::nothrow) Chunk());
    if (chunk == nullptr) return false;
  }
  chunk->blocks[handle & (kChunkSize - 1)] = block;
  ++chunk->live;
  ++g_heap.live;
  return true;
}

void Forget(HGLOBAL handle) {
  Chunk& chunk = *g_heap.chunks[ChunkOf(handle)];
  chunk.blocks[handle & (kChunkSize - 1)] = Block{};
  --chunk.live;
  --g_heap.live;
  if (ChunkOf(handle) != ChunkOf(g_heap.lastIssued)) ReleaseIfEmpty(ChunkOf(handle));
}

}  // namespace

// A block of bytes bytes, zero-filled with GMEM_ZEROINIT. GMEM_MOVEABLE and
// GMEM_DDESHARE are accepted; every block stays at one address and belongs
// to the process. A block of 0 bytes is a valid, empty block. 0 on failure.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes) {
  if (detail::Fails(fault::Service::Alloc)) return kNoBlock;
  const HGLOBAL handle = FreeHandle();
  if (handle == kNoBlock) return kNoBlock;
  // One byte at least, so that an empty block still has an address of its own.
  const size_t allocated = bytes == 0 ? 1 : bytes;
  void* address = (flags & GMEM_ZEROINIT) ? std::calloc(1, allocated) : std::malloc(allocated);
  if (address == nullptr) return kNoBlock;
  if (!Keep(handle, Block{address, bytes, 0})) {
    std::free(address);
    return kNoBlock;
  }
  return handle;
}

// The block's address, the same each time; counts one lock. null for a
// handle that is not a live block (no lock is counted then).
void* GlobalLock(HGLOBAL block) {
  if (detail::Fails(fault::Service::Lock)) return nullptr;
  Block* found = BlockOf(block);
  if (found == nullptr) return nullptr;
  ++found->locks;
  return found->address;
}

// Takes one lock away. TRUE while the block is still locked afterwards;
// FALSE once it is unlocked, or for a block that was not locked or is not
// live.
BOOL GlobalUnlock(HGLOBAL block) {
  Block* found = BlockOf(block);
  if (found == nullptr || found->locks == 0) return FALSE;
  --found->locks;
  return found->locks > 0 ? TRUE : FALSE;
}

// Frees an unlocked block: 0. A locked block, or a handle that is not a
// live block, is left as it is and the handle is returned.
HGLOBAL GlobalFree(HGLOBAL block) {
  Block* found = BlockOf(block);
  if (found == nullptr || found->locks > 0) return block;
  std::free(found->address);
  Forget(block);
  return kNoBlock;
}

// The size asked for when the block was allocated; 0 for a bad handle.
DWORD GlobalSize(HGLOBAL block) {
  const Block* found = BlockOf(block);
  return found ? found->size : 0;
}

namespace diag {

size_t LiveBlocks() {
  return g_heap.live;
}

}  // namespace diag
}  // namespace win
