// The table cache's look-up index, built beside the unchanged image of the
// table at load, and the plain walk of the image that it must always agree
// with (kept as the reference the tests compare against).
#pragma once

#include <cstdint>

#include "host/vbapi.h"
#include "table/record.h"
#include "win/desktop.h"

// Entry i holds the highest number among message records 1 to i + 1 of the
// image (a running maximum), so the entries never decrease and the first
// entry not below a wanted number marks the record where the walk stops.
// Two bytes a message record, in one global block locked for its life.
// speed: cache_lookup_any_of_32767
struct CacheIndex {
  HGLOBAL block;           // 0: no index; the walk answers instead
  const int16_t* highest;  // the block, locked; null with no index
  int32_t count;           // entries: the message records of the image
};

// Builds the index of an image of recordCount records (header included).
// 1: built; 0: its block could not be had, and index is left empty.
int BuildCacheIndex(const uint8_t* records, int32_t recordCount, CacheIndex* index);
// Releases the index's block, if any, and empties it.
void FreeCacheIndex(CacheIndex* index);
// The message record (1 to count) at which a walk for number stops: the
// first whose number is equal to or greater than number; count + 1 when
// the walk runs past the last record.
int32_t FindInCacheIndex(const CacheIndex& index, int16_t number);

// The plain walk: from record 1 in order, the first record whose number
// equals number is found, one greater ends the search. 1 with *found filled
// (override applied when non-zero), 0 for no record.
int WalkCacheImage(const uint8_t* records, int32_t recordCount, int16_t number, int16_t override,
                   MessageRecord* found);
