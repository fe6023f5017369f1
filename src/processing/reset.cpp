// ResetErrorProperties: the per-error properties back to their starting
// values, when a control is created and at the end of every pass.
#include <cstring>
#include <iterator>

#include "processing/processing.h"
#include "record/errctl.h"
#include "record/hoststr.h"

namespace {

constexpr char kEmpty[] = "";
constexpr char kUserLogTitle[] = "User Log Field:";

struct StartingText {
  uint16_t offset;
  const char* text;
};

// The per-error strings, reset first.
constexpr StartingText kErrorStrings[] = {
    {kOffErrorMessage, kEmpty},   {kOffErrorProcedure, kEmpty}, {kOffErrorLogText, kEmpty},
    {kOffErrorMessageVB, kEmpty}, {kOffErrorModule, kEmpty},
};

// The user log titles and fields, reset last, each title before its field.
constexpr StartingText kUserLogStrings[] = {
    {kOffUserLogTitle1, kUserLogTitle}, {kOffUserLogField1, kEmpty},
    {kOffUserLogTitle2, kUserLogTitle}, {kOffUserLogField2, kEmpty},
    {kOffUserLogTitle3, kUserLogTitle}, {kOffUserLogField3, kEmpty},
    {kOffUserLogTitle4, kUserLogTitle}, {kOffUserLogField4, kEmpty},
    {kOffUserLogTitle5, kUserLogTitle}, {kOffUserLogField5, kEmpty},
};
static_assert(std::size(kUserLogStrings) == 2 * std::size(kUserLogPairs));

// The handles of the strings, copied out of the record in one fetch: only
// the reset of a property changes its own handle.
template <size_t N>
struct Handles {
  HSZ at[N];
};

template <size_t N>
Handles<N> HandlesOf(HCTL hctl, const StartingText (&strings)[N]) {
  Handles<N> handles;
  const auto* record = reinterpret_cast<const char*>(ErrCtl(hctl));
  for (size_t i = 0; i < N; ++i) {
    std::memcpy(&handles.at[i], record + strings[i].offset, sizeof(HSZ));
  }
  return handles;
}

bool Holds(HSZ held, const char* text) {
  if (held == 0) return false;
  const char* current = HszText(held);
  return text[0] == '\0' ? current[0] == '\0' : std::strcmp(current, text) == 0;
}

// Releases the handle the property held when the handles were read (no
// call since has changed it) and stores a new one with text in the record
// fetched afresh.
void ReplaceHeld(HCTL hctl, const StartingText& string, HSZ held) {
  if (held != 0) VBDestroyHsz(held);
  const HSZ fresh = VBCreateHsz(ControlSegment(hctl), string.text);
  std::memcpy(reinterpret_cast<char*>(ErrCtl(hctl)) + string.offset, &fresh, sizeof fresh);
}

// A property whose handle already holds its starting text keeps it; any
// other gets a new handle with that text.
template <size_t N>
void ResetStrings(HCTL hctl, const StartingText (&strings)[N]) {
  const Handles<N> handles = HandlesOf(hctl, strings);
  for (size_t i = 0; i < N; ++i) {
    if (!Holds(handles.at[i], strings[i].text)) ReplaceHeld(hctl, strings[i], handles.at[i]);
  }
}

}  // namespace

// Each string step releases the handle the property holds (none on a fresh,
// zero-filled record) and stores a new one; the record is fetched afresh for
// every store. A property whose handle already holds its starting text (the
// user log titles and fields no error set) keeps it: releasing it and
// creating its equal would change nothing but the handle's number. Every
// other property keeps its value.
void ResetErrorProperties(HCTL hctl) {
  ResetStrings(hctl, kErrorStrings);

  ErrCtl(hctl)->ErrorLevelOVD = 0;
  ErrCtl(hctl)->LogOnly = 0;
  ErrCtl(hctl)->BypassLog = 0;

  ResetStrings(hctl, kUserLogStrings);
}
