// Message look-up: in the table file itself, or in the one library-wide
// in-memory copy of a table (the table cache).
#pragma once

#include <cstdint>

#include "host/vbapi.h"
#include "table/record.h"

// The file look-up reads whole records, at most this many at a time.
constexpr size_t kLargestPieceRecords = 640;  // about 128 KB

// Both look-ups answer alike: 1 with *found holding the message of that
// number (the level override applied), 0 when there is none (*found then
// holds no message of that number, and is not to be used).

// Reads the table named by the control's ErrorTableName. A table that cannot
// be opened, read or recognised answers 1 with a built-in text at level 40;
// no table named, or the table switched off, answers 0. (On 0, *found holds
// the record the search stopped at: a greater number, the last record, or
// the header.)
int LookupMessageInFile(HCTL control, int16_t number, MessageRecord* found);

// True while the table cache holds a table.
bool TableCacheLoaded();
// Loads the named table file into the cache. 1: loaded; 0: not. Called only
// while no cache is loaded.
int LoadTableCache(const char* name);
// Looks number up in the loaded cache, as the file look-up does, except
// that a table in memory cannot fail. Called only while a cache is loaded.
int LookupMessageInCache(HCTL control, int16_t number, MessageRecord* found);
// Releases the cache if one is loaded. Also the library's exit step on
// unload, which passes the platform's exit code (not consulted). Returns 1.
int FreeTableCache(int exitCode);
// Loads, keeps, reloads or releases the cache by the control's
// ErrorMemoryEnabled and ErrorTableName. Run before each processing pass.
void RefreshTableCache(HCTL control);
