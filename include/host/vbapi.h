// The custom-control interface of the BASIC host: the handle types, the
// published model, property and event layouts, the host messages, and the
// operations a control may call on its host. The host (platform/vbhost)
// implements the operations; a control library calls them.
#pragma once

#include <cstdint>

#include "win/desktop.h"

using HCTL = uint32_t;   // one control instance; high 16 bits: its string segment
using HSZ = uint32_t;    // a host-held zero-terminated string; 0: none
using HLSTR = uint32_t;  // a host language string (characters and length)
using USHORT = uint16_t;

// The string segment of a control, which VBCreateHsz takes: its handle's
// high 16 bits.
constexpr int kControlSegmentShift = 16;
constexpr uint16_t ControlSegment(HCTL control) {
  return static_cast<uint16_t>(control >> kControlSegmentShift);
}

// A control procedure: control, its window, message, wParam, lParam.
using PCTLPROC = LRESULT (*)(HCTL, HWND, USHORT, USHORT, LPARAM);

// ---------------------------------------------------------------------------
// Property descriptions.
constexpr uint8_t DT_HSZ = 1;
constexpr uint8_t DT_SHORT = 2;
constexpr uint8_t DT_LONG = 3;
constexpr uint8_t DT_BOOL = 4;
constexpr uint8_t DT_ENUM = 6;
constexpr uint32_t PF_DATATYPE_MASK = 0x000000FF;

constexpr uint32_t PF_fSetData = 0x00000200;     // the default procedure stores a set value
constexpr uint32_t PF_fSetMsg = 0x00000400;      // each set reaches the control procedure
constexpr uint32_t PF_fNoShow = 0x00000800;      // not in the design-time list
constexpr uint32_t PF_fNoRuntimeW = 0x00001000;  // application code cannot set it
constexpr uint32_t PF_fGetData = 0x00002000;     // the host reads the value from the record
constexpr uint32_t PF_fSaveData = 0x00010000;    // saved with the form
constexpr uint32_t PF_fNoRuntimeR = 0x02000000;  // application code cannot read it

struct PROPINFO {
  const char* name;
  uint32_t flags;   // data type in the low byte, PF_ bits above
  uint16_t offset;  // byte offset of the value in the instance record
  uint8_t bitInfo;  // bit-field info, 0 when none
  int32_t defaultValue;
  const char* enumList;  // entries each ended by a zero byte, list ended by
                         // an empty entry; null when none
  uint8_t enumMax;
};

// Standard properties the host defines and keeps, by their codes.
constexpr int16_t PROP_STD_NAME = -1;
constexpr int16_t PROP_STD_INDEX = -2;
constexpr int16_t PROP_STD_LEFT = -37;
constexpr int16_t PROP_STD_TOP = -38;
constexpr int16_t PROP_STD_TAG = -26;
constexpr int16_t PROP_STD_ENABLED = -10;

// One position of a property list: a standard property by its negative code
// (info null), or one of the control's own (standard 0). The list ends with
// an entry whose standard is 0 and info null.
struct PROPLISTENTRY {
  int16_t standard;
  const PROPINFO* info;
};

// ---------------------------------------------------------------------------
// Event descriptions.
constexpr int16_t ET_I2 = 1;  // 16-bit integer, by reference
constexpr int16_t ET_SD = 6;  // string, as an HLSTR

struct EVENTINFO {
  const char* name;
  uint16_t paramCount;
  uint16_t paramWords;
  const int16_t* paramTypes;  // paramCount entries, in declared order
  const char* paramProfile;   // "Name As Type, ..." in declared order
  uint32_t flags;
};

// The argument block of an event: one pointer-sized entry per parameter,
// last parameter first. An ET_I2 entry points to a 16-bit integer; an ET_SD
// entry holds an HLSTR.
using EVENTPARAM = intptr_t;

// ---------------------------------------------------------------------------
// The model of a control class.
constexpr uint32_t MODEL_fLoadMsg = 0x00000020;
constexpr uint32_t MODEL_fInvisAtRun = 0x00000080;

struct MODEL {
  uint16_t version;
  uint32_t flags;
  PCTLPROC controlProc;
  uint16_t classStyle;
  uint32_t windowStyle;
  uint16_t recordSize;      // bytes of the instance record
  uint16_t bitmapId;        // toolbox bitmap
  const char* defaultName;  // default control name
  const char* className;
  const char* parentClassName;  // null for none
  const PROPLISTENTRY* properties;
  const EVENTINFO* const* events;  // ended by null
  uint8_t defaultProperty;
  uint8_t defaultEvent;
  uint8_t valueProperty;
  uint16_t controlVersion;
};

// ---------------------------------------------------------------------------
// Host messages to a control procedure. wParam is a property list position.
constexpr USHORT VBM_CREATED = 0x1000;
constexpr USHORT VBM_LOADED = 0x1001;  // after the form has loaded (MODEL_fLoadMsg)
constexpr USHORT VBM_SETPROPERTY = 0x1005;
constexpr USHORT VBM_INITPROPPOPUP = 0x1009;

constexpr USHORT MODE_DESIGN = 1;
constexpr USHORT MODE_RUN = 2;

// ---------------------------------------------------------------------------
// Host operations. Pointers handed out by the host (records, texts) are valid
// only until the next host call that creates a string or fires an event.
extern "C" {

BOOL VBRegisterModel(HINSTANCE library, const MODEL* model);  // non-zero: accepted
void* VBDerefControl(HCTL control);
LRESULT VBDefControlProc(HCTL control, HWND window, USHORT message, USHORT wParam, LPARAM lParam);
// Runs the application's handler before returning; by-reference arguments
// are then in the block. params may be null for an event with no parameters.
int VBFireEvent(HCTL control, USHORT event, void* params);
// Writes the property's current value into *value: 16 bits for integer,
// boolean and enumeration types (an enumeration zero-extended), 32 bits for
// long and string (HSZ) types.
int VBGetControlProperty(HCTL control, USHORT position, void* value);
HSZ VBCreateHsz(uint16_t segment, const char* text);
void VBDestroyHsz(HSZ string);
char* VBDerefHsz(HSZ string);
USHORT VBGetMode();
HINSTANCE VBGetHInstance();
HLSTR VBCreateHlstr(const void* characters, uint32_t length);
void VBDestroyHlstr(HLSTR string);
int VBDialogBoxParam(HINSTANCE library, const char* templateName, DLGPROC proc, LPARAM param);

}  // extern "C"
