// The host's string tables: host strings (HSZ, zero-terminated) and language
// strings (HLSTR, any bytes with a 32-bit length). Both kinds draw handles
// from one counter that never goes back, so a released handle, or a handle
// of the other kind, is always recognised and reported as a fault.
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "vbhost/internal.h"

namespace dizez::vbhost {
namespace {

struct Tables {
  uint32_t next = 1;                              // the next handle to hand out
  std::unordered_map<uint32_t, std::string> hsz;  // node-based: texts stay put
  std::unordered_map<uint32_t, std::string> hlstr;
};

Tables& TheTables() {
  static auto* tables = new Tables();  // outlives every static destructor
  return *tables;
}

uint32_t NextHandle(Tables& tables) {
  // Skips 0 and, after 2^32 handles, any handle still alive.
  for (;;) {
    const uint32_t handle = tables.next++;
    if (handle != 0 && tables.hsz.count(handle) == 0 && tables.hlstr.count(handle) == 0) {
      return handle;
    }
  }
}

std::string HandleText(uint32_t handle) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", handle);
  return text;
}

// Why a handle is not in the table of the expected kind.
void Misuse(const char* caller, uint32_t handle, const char* kind) {
  const Tables& tables = TheTables();
  std::string why;
  if (handle == 0) {
    why = "the handle 0";
  } else if (std::strcmp(kind, "string") == 0 && tables.hlstr.count(handle) != 0) {
    why = "language string " + HandleText(handle) + " where a string handle belongs";
  } else if (std::strcmp(kind, "language string") == 0 && tables.hsz.count(handle) != 0) {
    why = "string " + HandleText(handle) + " where a language string handle belongs";
  } else if (handle < tables.next) {
    why = std::string(kind) + " " + HandleText(handle) + ", already released";
  } else {
    why = "unknown " + std::string(kind) + " handle " + HandleText(handle);
  }
  RecordFault(std::string(caller) + ": " + why);
}

}  // namespace

HSZ NewHsz(const std::string& text) {
  Tables& tables = TheTables();
  const uint32_t handle = NextHandle(tables);
  tables.hsz.emplace(handle, text);
  return handle;
}

const std::string* FindHsz(HSZ string, const char* caller) {
  Tables& tables = TheTables();
  const auto found = tables.hsz.find(string);
  if (found == tables.hsz.end()) {
    Misuse(caller, string, "string");
    return nullptr;
  }
  return &found->second;
}

void ReleaseHsz(HSZ string, const char* caller) {
  if (TheTables().hsz.erase(string) == 0) Misuse(caller, string, "string");
}

std::string* FindHlstr(HLSTR string, const char* caller) {
  Tables& tables = TheTables();
  const auto found = tables.hlstr.find(string);
  if (found == tables.hlstr.end()) {
    Misuse(caller, string, "language string");
    return nullptr;
  }
  return &found->second;
}

}  // namespace dizez::vbhost

namespace dizez {

size_t Host::LiveStrings() {
  return vbhost::TheTables().hsz.size();
}

size_t Host::LiveLanguageStrings() {
  return vbhost::TheTables().hlstr.size();
}

}  // namespace dizez

using namespace dizez::vbhost;

extern "C" {

// VBCreateHsz: a new handle holding a copy of text (null counts as ""). The
// segment is the creating control's; every live record then moves, so that
// a record pointer kept across this call is caught.
HSZ VBCreateHsz(uint16_t segment, const char* text) {
  (void)segment;
  const HSZ handle = NewHsz(text != nullptr ? text : "");
  RelocateRecords();
  return handle;
}

// VBDestroyHsz: releases the handle; a bad handle is a fault and changes
// nothing.
void VBDestroyHsz(HSZ string) {
  ReleaseHsz(string, "VBDestroyHsz");
}

// VBDerefHsz: the text, valid until the handle is released. A bad handle is
// a fault and gives an empty text.
char* VBDerefHsz(HSZ string) {
  static char empty[1];
  std::string* text = const_cast<std::string*>(FindHsz(string, "VBDerefHsz"));
  if (text == nullptr) {
    empty[0] = '\0';
    return empty;
  }
  return text->data();
}

// VBCreateHlstr: a new language string holding a copy of length bytes.
HLSTR VBCreateHlstr(const void* characters, uint32_t length) {
  std::string bytes;
  if (characters != nullptr) {
    bytes.assign(static_cast<const char*>(characters), length);
  } else if (length != 0) {
    RecordFault("VBCreateHlstr: no characters for a length of " + std::to_string(length));
  }
  Tables& tables = TheTables();
  const HLSTR handle = NextHandle(tables);
  tables.hlstr.emplace(handle, std::move(bytes));
  RelocateRecords();
  return handle;
}

void VBDestroyHlstr(HLSTR string) {
  if (TheTables().hlstr.erase(string) == 0) {
    FindHlstr(string, "VBDestroyHlstr");  // records why
  }
}

}  // extern "C"
