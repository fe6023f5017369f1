// The control's properties and events as the host sees them: the 37
// property descriptions, the 43-position property list and the two events,
// constant data that the model hands to the host.
#include "record/model.h"

#include <cstddef>

#include "record/errctl.h"
#include "record/logformats.h"
#include "record/properties.h"

namespace {

// Every property: each set reaches the control procedure, the host reads the
// value from the record, and the value is saved with the form.
constexpr uint32_t kEvery = PF_fSetMsg | PF_fGetData | PF_fSaveData;

// The access column of the property list, as flags.
constexpr uint32_t kAccessDesign = 0;
constexpr uint32_t kAccessRun = PF_fNoShow;
constexpr uint32_t kAccessOut = PF_fNoShow | PF_fNoRuntimeW;
constexpr uint32_t kAccessWriteOnly = PF_fNoShow | PF_fNoRuntimeR;
constexpr uint32_t kAccessHidden = PF_fNoShow | PF_fNoRuntimeW | PF_fNoRuntimeR;
constexpr uint32_t kAccessDesignOnly = PF_fNoRuntimeW | PF_fNoRuntimeR;

// LogFormat's entries ("0 - Text"), one a format, each ended by a zero
// byte; the literal's own terminator is the empty entry that ends the list.
#define DIZEZ_LIST_ENTRY(value, name, title, word, writer, reading) #value " - " title "\0"
constexpr char kLogFormatList[] = DIZEZ_LOG_FORMATS(DIZEZ_LIST_ENTRY);
#undef DIZEZ_LIST_ENTRY
constexpr uint8_t kLogFormatMax = kLogFormatCount - 1;

// A property's description. A string property also lets the default
// procedure store it; the one enumeration, LogFormat, carries its list.
constexpr PROPINFO Describe(const char* name, uint8_t type, uint32_t access, uint16_t offset) {
  const uint32_t flags = kEvery | access | (type == DT_HSZ ? PF_fSetData : 0) | type;
  if (type == DT_ENUM) return PROPINFO{name, flags, offset, 0, 0, kLogFormatList, kLogFormatMax};
  return PROPINFO{name, flags, offset, 0, 0, nullptr, 0};
}

#define DIZEZ_DESCRIPTION(position, name, field, type, access, set, log) \
  constexpr PROPINFO k##field = Describe(name, type, kAccess##access, kOff##field);
DIZEZ_OWN_PROPERTIES(DIZEZ_DESCRIPTION)
#undef DIZEZ_DESCRIPTION

constexpr int16_t kErrorTrapTypes[] = {ET_I2, ET_I2, ET_SD, ET_I2};
constexpr uint16_t kErrorTrapParams = 4;
constexpr uint16_t kErrorTrapWords = 8;  // four 32-bit entries
static_assert(sizeof kErrorTrapTypes / sizeof kErrorTrapTypes[0] == kErrorTrapParams);

constexpr EVENTINFO kErrorTrap{
    "ErrorTrap",
    kErrorTrapParams,
    kErrorTrapWords,
    kErrorTrapTypes,
    "ErrorNumber As Integer, ErrorLevel As Integer, ErrorMessage As String, "
    "ErrorAction As Integer",
    0};
constexpr EVENTINFO kErrorLogSet{"ErrorLogSet", 0, 0, nullptr, nullptr, 0};

}  // namespace

const PROPLISTENTRY kErrCtlProperties[] = {
    {PROP_STD_NAME, nullptr},  // 0
    {PROP_STD_INDEX, nullptr},
    {PROP_STD_LEFT, nullptr},
    {PROP_STD_TOP, nullptr},
    {PROP_STD_TAG, nullptr},
    {PROP_STD_ENABLED, nullptr},  // 5
#define DIZEZ_LIST_ENTRY(position, name, field, type, access, set, log) {0, &k##field},
    DIZEZ_OWN_PROPERTIES(DIZEZ_LIST_ENTRY)
#undef DIZEZ_LIST_ENTRY
    {0, nullptr},  // end of the list
};
static_assert(sizeof kErrCtlProperties / sizeof kErrCtlProperties[0] == kPropertyCount + 1);

const EVENTINFO* const kErrCtlEvents[] = {&kErrorTrap, &kErrorLogSet, nullptr};
