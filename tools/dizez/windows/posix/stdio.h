// <stdio.h> for the Windows build of the tool: rename replaces a file that
// exists, as it does on Linux (the desktop's C library refuses to), through
// MoveFileEx (posix_files.cpp).
#pragma once
#include_next <stdio.h>

int dizez_posix_rename(const char* from, const char* to);
#define rename dizez_posix_rename
