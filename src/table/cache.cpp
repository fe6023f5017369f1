// The one library-wide table cache: a whole message table file held in one
// locked global block, shared by every control of every host task, with its
// look-up index beside it, and the rule that keeps it in step with the
// control that raises each error.
#include <cstring>

#include "record/errctl.h"
#include "record/filepos.h"
#include "record/hoststr.h"
#include "table/cacheindex.h"
#include "table/diagnostics.h"
#include "table/table.h"
#include "win/desktop.h"

namespace {

// Space for the table name inside the cache. A longer name is kept in a
// global block of its own, sized to the name, so that it still compares
// equal to itself and nothing is written beyond its capacity.
constexpr size_t kTableNameCapacity = 130;

struct TableCache {
  HGLOBAL block;                   // the image of the table file
  const uint8_t* records;          // the block, locked for its life; null: nothing loaded
  int32_t recordCount;             // whole records in the block, header included
  char tableName[kTableNameCapacity];  // the name when it fits
  size_t tableNameLength;          // bytes of the name, no terminator
  HGLOBAL longNameBlock;           // the name when it does not fit; else 0
  const char* longName;            // longNameBlock, locked
  CacheIndex index;                // empty when its block could not be had
};

// The library's one cache: at load nothing is loaded, no records, no name.
TableCache g_tableCache;

void ReleaseBlock(HGLOBAL block) {
  GlobalUnlock(block);
  GlobalFree(block);
}

void ReleaseLongName() {
  if (g_tableCache.longNameBlock == 0) return;
  ReleaseBlock(g_tableCache.longNameBlock);
  g_tableCache.longNameBlock = 0;
  g_tableCache.longName = nullptr;
  g_tableCache.tableNameLength = 0;
}

const char* TableNameBytes() {
  return g_tableCache.longName != nullptr ? g_tableCache.longName : g_tableCache.tableName;
}

// Remembers name as the table name. 0 when a long name's block cannot be
// had; the name held before is then kept.
int StoreTableName(const char* name) {
  const size_t length = std::strlen(name);
  if (length <= kTableNameCapacity) {
    ReleaseLongName();
    std::memcpy(g_tableCache.tableName, name, length);
    g_tableCache.tableNameLength = length;
    return 1;
  }
  const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE, static_cast<DWORD>(length));
  if (block == 0) return 0;
  auto* bytes = static_cast<char*>(GlobalLock(block));
  if (bytes == nullptr) {
    GlobalFree(block);
    return 0;
  }
  std::memcpy(bytes, name, length);
  ReleaseLongName();
  g_tableCache.longNameBlock = block;
  g_tableCache.longName = bytes;
  g_tableCache.tableNameLength = length;
  return 1;
}

// Same length, same bytes: no letter case folding, no path resolution.
bool IsTableName(const char* name) {
  const size_t length = std::strlen(name);
  return length == g_tableCache.tableNameLength && std::memcmp(name, TableNameBytes(), length) == 0;
}

int CloseAndFail(HFILE file) {
  _lclose(file);
  return 0;
}

}  // namespace

bool TableCacheLoaded() {
  return g_tableCache.records != nullptr;
}

int LoadTableCache(const char* name) {
  if (name == nullptr) return 0;
  FreeTableCache(0);

  OFSTRUCT reopen{};
  const HFILE file = OpenFile(name, &reopen, OF_READ);
  if (file == HFILE_ERROR) return 0;

  uint8_t header[kRecordSize];
  const UINT got = _lread(file, header, kRecordSize);
  if (got == static_cast<UINT>(HFILE_ERROR) || got == 0) return CloseAndFail(file);
  if (!IsValidTableHeader(header, got)) return CloseAndFail(file);

  // The length is where the end is, and the read starts again at the start.
  // (64-bit: a table of 4 GB and more is measured as it is, not wrapped to
  // a length under the limit.)
  const int64_t length = SeekFile(file, 0, FILE_END);
  if (SeekFile(file, 0, FILE_BEGIN) == kNoPosition) return CloseAndFail(file);
  // A file over the limit is an invalid table: it is not loaded.
  if (length <= 0 || static_cast<uint64_t>(length) > kTableSizeLimit) return CloseAndFail(file);
  const HGLOBAL block = GlobalAlloc(GMEM_DDESHARE, static_cast<DWORD>(length));
  if (block == 0) return CloseAndFail(file);
  auto* records = static_cast<uint8_t*>(GlobalLock(block));
  if (records == nullptr) {
    GlobalFree(block);
    return CloseAndFail(file);
  }
  // The whole file in one read; a short read would leave part of the block
  // unset, so it fails the load like a failed read.
  if (_hread(file, records, static_cast<long>(length)) != length) {
    ReleaseBlock(block);
    return CloseAndFail(file);
  }
  _lclose(file);

  if (!StoreTableName(name)) {
    ReleaseBlock(block);
    return 0;
  }
  g_tableCache.block = block;
  g_tableCache.recordCount = static_cast<int32_t>(length / static_cast<int64_t>(kRecordSize));
  g_tableCache.records = records;
  // The index only speeds look-ups up: when its block cannot be had, the
  // cache is loaded all the same and answered by the walk.
  BuildCacheIndex(records, g_tableCache.recordCount, &g_tableCache.index);
  return 1;
}

int LookupMessageInCache(HCTL control, int16_t number, MessageRecord* found) {
  if (ErrCtl(control)->TableEnabled == 0) return 0;
  if (g_tableCache.records == nullptr || g_tableCache.recordCount <= 1) return 0;
  if (g_tableCache.index.block == 0) return WalkMessageInCache(control, number, found);
  // Where the walk would stop; only a record of the wanted number there is
  // found.
  const int32_t position = FindInCacheIndex(g_tableCache.index, number);
  if (position >= g_tableCache.recordCount) return 0;
  const uint8_t* record = g_tableCache.records + static_cast<size_t>(position) * kRecordSize;
  if (DecodeInt16(record + kNumberOffset) != number) return 0;
  DecodeMessageRecord(record, found);
  const int16_t override = ErrCtl(control)->ErrorLevelOVD;
  if (override != 0) found->level = override;
  return 1;
}

int WalkMessageInCache(HCTL control, int16_t number, MessageRecord* found) {
  if (ErrCtl(control)->TableEnabled == 0) return 0;
  if (g_tableCache.records == nullptr) return 0;
  return WalkCacheImage(g_tableCache.records, g_tableCache.recordCount, number,
                        ErrCtl(control)->ErrorLevelOVD, found);
}

bool TableCacheIndexed() {
  return g_tableCache.records != nullptr && g_tableCache.index.block != 0;
}

void TableCacheBlocks(HGLOBAL* image, HGLOBAL* index) {
  const bool loaded = g_tableCache.records != nullptr;
  *image = loaded ? g_tableCache.block : 0;
  *index = loaded ? g_tableCache.index.block : 0;
}

int FreeTableCache(int exitCode) {
  (void)exitCode;
  if (g_tableCache.records == nullptr) return 1;
  FreeCacheIndex(&g_tableCache.index);
  ReleaseBlock(g_tableCache.block);
  g_tableCache.block = 0;
  g_tableCache.records = nullptr;
  ReleaseLongName();
  return 1;
}

void RefreshTableCache(HCTL control) {
  const bool memoryEnabled = ErrCtl(control)->ErrorMemoryEnabled != 0;
  if (!memoryEnabled) {
    FreeTableCache(0);
    return;
  }
  const char* name = StringPropertyText(control, kOffErrorTableName);
  if (TableCacheLoaded() && IsTableName(name)) return;
  FreeTableCache(0);
  LoadTableCache(name);
}
