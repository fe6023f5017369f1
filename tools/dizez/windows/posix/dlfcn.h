// <dlfcn.h> for the Windows build of the tool. The libraries the tool would
// load when asked (SQLite) are linked into dizez.exe and exported by it, so
// "loading" one finds the program itself and its functions by name
// (posix_library.cpp).
#pragma once

#define RTLD_NOW 2
#define RTLD_LOCAL 0

// The running program, whatever FILE names: it carries the libraries.
void* dlopen(const char* file, int mode);
// A function the program exports, by name.
void* dlsym(void* handle, const char* name);
// What went wrong last, or null.
char* dlerror();
