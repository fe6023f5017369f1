// <fcntl.h> for the Windows build of the tool: a file the tool opens keeps
// its bytes as they are (binary, not the C library's text mode, which would
// take the CR of every CR LF) and is not inherited by programs it starts.
#pragma once
#include_next <fcntl.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC (_O_NOINHERIT | _O_BINARY)
#endif
// A read does not wait on this desktop's files; a directory is not opened
// as a file (opening one fails, as the callers allow for).
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_DIRECTORY
#define O_DIRECTORY 0
#endif
