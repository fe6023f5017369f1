// What the table cache shows tests of its inner state: its blocks, whether
// it carries its index, and its look-up by the plain walk. Production code
// never includes this header.
#pragma once

#include <cstdint>

#include "host/vbapi.h"
#include "table/record.h"
#include "win/desktop.h"

// The loaded cache's look-up by the walk alone, whatever index it holds;
// the same contract as LookupMessageInCache.
int WalkMessageInCache(HCTL control, int16_t number, MessageRecord* found);
// True while the loaded cache carries its index.
bool TableCacheIndexed();
// The blocks of the loaded cache: the image and the index (0 for none).
// Both 0 while no cache is loaded.
void TableCacheBlocks(HGLOBAL* image, HGLOBAL* index);
