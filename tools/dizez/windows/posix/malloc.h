// <malloc.h> for the Windows build of the tool: the desktop's heap gives
// large blocks straight from the system and back already, so the one tuning
// call the tool makes has nothing to do here.
#pragma once
#include_next <malloc.h>

#ifndef M_MMAP_THRESHOLD
#define M_MMAP_THRESHOLD (-3)
#endif
inline int mallopt(int, int) {
  return 1;
}
