// The host's string tables: host strings (HSZ, zero-terminated) and language
// strings (HLSTR, any bytes with a 32-bit length). Both kinds live in one
// table of slots; a handle is its slot's index with the slot's generation
// above it, so a released handle, or a handle of the other kind, is always
// recognised and reported as a fault. A slot whose generations run out is
// retired; retired slots come back, their generations new, once a chunk of
// them has gathered or every slot is in use. The table thus grows no further
// than the most strings ever alive at once and one chunk, however many
// handles are made, and a released handle is recognised as such until its
// slot has been used again some 32,767 times.
#include <cstdio>
#include <cstring>
#include <memory>

#include "vbhost/internal.h"
#include "vbhost/testing.h"

#if defined(__SANITIZE_ADDRESS__)
#define VBHOST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VBHOST_ASAN 1
#endif
#endif
#ifdef VBHOST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace dizez::vbhost {
namespace {

constexpr int kIndexBits = 17;  // the rest of the handle is the generation
constexpr uint32_t kIndexMask = (uint32_t{1} << kIndexBits) - 1;
constexpr uint32_t kSlotCount = kIndexMask + 1;
constexpr uint32_t kLastGeneration = UINT32_MAX >> kIndexBits;
constexpr int kChunkBits = 8;  // slots come in chunks that never move
constexpr uint32_t kChunkSize = uint32_t{1} << kChunkBits;
constexpr uint32_t kChunkMask = kChunkSize - 1;
constexpr uint32_t kNoSlot = UINT32_MAX;  // the end of the list of free slots

enum class Kind : uint8_t { Free, String, LanguageString, Retired };

struct Slot {
  std::string text;
  uint32_t generation = 0;      // of the handle last handed out; 0 before the first
  uint32_t nextFree = kNoSlot;  // while free: the slot freed before this one
  Kind kind = Kind::Free;
};

struct Tables {
  std::vector<std::unique_ptr<Slot[]>> chunks;  // texts stay put while the table grows
  uint32_t used = 0;                            // slots handed out at some time
  uint32_t firstFree = kNoSlot;                 // the last freed slot; the others through it
  std::vector<uint32_t> retired;                // slots whose generations ran out
  size_t liveStrings = 0;
  size_t liveLanguageStrings = 0;
  size_t refusedReported = 0;  // g_refusedStrings, as far as an Error has reported it

  Slot& At(uint32_t index) { return chunks[index >> kChunkBits][index & kChunkMask]; }
  const Slot& At(uint32_t index) const { return chunks[index >> kChunkBits][index & kChunkMask]; }

  // The free slots are a stack linked through the slots themselves: a
  // release and a creation each touch no more than the slot and the top.
  void PushFree(Slot& slot, uint32_t index) {
    slot.kind = Kind::Free;
    slot.nextFree = firstFree;
    firstFree = index;
  }
  uint32_t PopFree() {
    const uint32_t index = firstFree;
    firstFree = At(index).nextFree;
    return index;
  }
};

// Under the address checker a released slot's text is poisoned until the slot
// is used again, so that a text pointer kept past its release is caught.
void Poison(std::string& text) {
#ifdef VBHOST_ASAN
  ASAN_POISON_MEMORY_REGION(text.data(), text.capacity() + 1);
#else
  (void)text;
#endif
}

void Unpoison(std::string& text) {
#ifdef VBHOST_ASAN
  ASAN_UNPOISON_MEMORY_REGION(text.data(), text.capacity() + 1);
#else
  (void)text;
#endif
}

// Made at the first use and never destroyed: it outlives every static
// destructor that may still release a string.
constinit Tables* g_tables = nullptr;

[[gnu::noinline]] Tables& MakeTables() {
  g_tables = new Tables();
  return *g_tables;
}

inline Tables& TheTables() {
  return g_tables != nullptr ? *g_tables : MakeTables();
}

uint32_t IndexOf(uint32_t handle) {
  return handle & kIndexMask;
}

uint32_t GenerationOf(uint32_t handle) {
  return handle >> kIndexBits;
}

// The slot a handle names while it is alive as that kind, or null.
Slot* LiveSlot(Tables& tables, uint32_t handle, Kind kind) {
  const uint32_t index = IndexOf(handle);
  if (index >= tables.used) return nullptr;
  Slot& slot = tables.At(index);
  if (slot.kind != kind || slot.generation != GenerationOf(handle)) return nullptr;
  return &slot;
}

// Retired slots come back free, their generations starting again.
void BringBackRetired(Tables& tables) {
  for (const uint32_t back : tables.retired) {
    Unpoison(tables.At(back).text);
    tables.At(back) = Slot();
    tables.PushFree(tables.At(back), back);
  }
  tables.retired.clear();
}

// A handle for text in a free slot, or 0 when every slot is in use.
uint32_t Allocate(Tables& tables, Kind kind, const char* text, size_t length) {
  if (tables.firstFree == kNoSlot &&
      (tables.retired.size() >= kChunkSize || tables.used == kSlotCount)) {
    BringBackRetired(tables);
  }
  uint32_t index;
  if (tables.firstFree != kNoSlot) {
    index = tables.PopFree();
  } else if (tables.used < kSlotCount) {
    index = tables.used++;
    if ((index & kChunkMask) == 0) tables.chunks.push_back(std::make_unique<Slot[]>(kChunkSize));
  } else {
    return 0;
  }
  Slot& slot = tables.At(index);
  ++slot.generation;
  slot.kind = kind;
  Unpoison(slot.text);
  slot.text.clear();  // a freed slot keeps its buffer: appending into it copies, no more
  slot.text.append(text, length);
  (kind == Kind::String ? tables.liveStrings : tables.liveLanguageStrings)++;
  return slot.generation << kIndexBits | index;
}

// A slot whose last generation was released: its buffer goes, and the slot
// waits with the other retired ones (once in some 32,767 releases).
[[gnu::noinline, gnu::cold]] void Retire(Tables& tables, Slot& slot, uint32_t index) {
  slot.kind = Kind::Retired;
  std::string().swap(slot.text);
  tables.retired.push_back(index);
}

// Releases the live slot of handle.
void Free(Tables& tables, Slot& slot, uint32_t handle) {
  (slot.kind == Kind::String ? tables.liveStrings : tables.liveLanguageStrings)--;
  slot.text.clear();  // a text pointer kept past the release reads "" (or is caught)
  if (slot.generation == kLastGeneration) {
    Retire(tables, slot, IndexOf(handle));
  } else {
    tables.PushFree(slot, IndexOf(handle));
  }
  Poison(slot.text);
}

std::string HandleText(uint32_t handle) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", handle);
  return text;
}

// Whether the handle was handed out at some time.
bool WasIssued(const Tables& tables, uint32_t handle) {
  const uint32_t index = IndexOf(handle);
  if (index >= tables.used) return false;
  const uint32_t generation = GenerationOf(handle);
  return generation != 0 && generation <= tables.At(index).generation;
}

// Why a handle is not alive as the expected kind.
void Misuse(const char* caller, uint32_t handle, Kind kind) {
  Tables& tables = TheTables();
  const char* name = kind == Kind::String ? "string" : "language string";
  std::string why;
  if (handle == 0) {
    why = "the handle 0";
  } else if (kind == Kind::String && LiveSlot(tables, handle, Kind::LanguageString) != nullptr) {
    why = "language string " + HandleText(handle) + " where a string handle belongs";
  } else if (kind == Kind::LanguageString && LiveSlot(tables, handle, Kind::String) != nullptr) {
    why = "string " + HandleText(handle) + " where a language string handle belongs";
  } else if (WasIssued(tables, handle)) {
    why = std::string(name) + " " + HandleText(handle) + ", already released";
  } else {
    why = "unknown " + std::string(name) + " handle " + HandleText(handle);
  }
  RecordFault(std::string(caller) + ": " + why);
}

// A creation refused because every slot is in use: counted, and a fault.
[[gnu::noinline, gnu::cold]] void Refuse(const char* caller) {
  ++g_refusedStrings;
  RecordFault(std::string(caller) + ": no free string handle is left");
}

// A handle of the kind for text; when the table is full, a fault, a refusal
// counted and 0. (Inline: where it is made, the kind is known.)
inline uint32_t Create(Kind kind, const char* text, size_t length, const char* caller) {
  Tables& tables = TheTables();
  const uint32_t handle = Allocate(tables, kind, text, length);
  if (handle == 0) Refuse(caller);
  return handle;
}

}  // namespace

constinit size_t g_refusedStrings = 0;

bool ReportRefusedStrings() {
  Tables& tables = TheTables();
  if (g_refusedStrings <= tables.refusedReported) return false;
  tables.refusedReported = g_refusedStrings;
  return true;
}

std::string StringLimitReason() {
  return "a host string could not be made: all " + std::to_string(kSlotCount) +
         " host strings are in use (the host's limit)";
}

HSZ NewHsz(const char* text) {
  return Create(Kind::String, text, std::strlen(text), "VBCreateHsz");
}

const std::string* LiveHsz(HSZ string) {
  const Slot* slot = LiveSlot(TheTables(), string, Kind::String);
  return slot != nullptr ? &slot->text : nullptr;
}

const std::string* FindHsz(HSZ string, const char* caller) {
  if (Slot* slot = LiveSlot(TheTables(), string, Kind::String)) return &slot->text;
  Misuse(caller, string, Kind::String);
  return nullptr;
}

void ReleaseHsz(HSZ string, const char* caller) {
  Tables& tables = TheTables();
  if (Slot* slot = LiveSlot(tables, string, Kind::String)) {
    Free(tables, *slot, string);
  } else {
    Misuse(caller, string, Kind::String);
  }
}

std::string* FindHlstr(HLSTR string, const char* caller) {
  if (Slot* slot = LiveSlot(TheTables(), string, Kind::LanguageString)) return &slot->text;
  Misuse(caller, string, Kind::LanguageString);
  return nullptr;
}

}  // namespace dizez::vbhost

namespace dizez {

size_t diag::LiveStrings() {
  return vbhost::TheTables().liveStrings;
}

size_t diag::LiveLanguageStrings() {
  return vbhost::TheTables().liveLanguageStrings;
}

}  // namespace dizez

namespace dizez::diag {

size_t StringTableSlots() {
  return vbhost::TheTables().used;
}

}  // namespace dizez::diag

using namespace dizez::vbhost;

extern "C" {

// VBCreateHsz: a new handle holding a copy of text (null counts as ""). The
// segment is the creating control's. When a task checks record pointers,
// every live record then moves, so that a record pointer kept across this
// call is caught.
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
  if (characters == nullptr && length != 0) {
    RecordFault("VBCreateHlstr: no characters for a length of " + std::to_string(length));
  }
  const HLSTR handle = characters != nullptr
                           ? Create(Kind::LanguageString, static_cast<const char*>(characters),
                                    length, "VBCreateHlstr")
                           : Create(Kind::LanguageString, "", 0, "VBCreateHlstr");
  RelocateRecords();
  return handle;
}

void VBDestroyHlstr(HLSTR string) {
  Tables& tables = TheTables();
  if (Slot* slot = LiveSlot(tables, string, Kind::LanguageString)) {
    Free(tables, *slot, string);
  } else {
    Misuse("VBDestroyHlstr", string, Kind::LanguageString);
  }
}

}  // extern "C"
