// The model record that VBINITCC registers with the host: the class, its
// control procedure, its record size, properties and events.
#include "record/model.h"

#include "control/control.h"
#include "record/errctl.h"

namespace {

constexpr uint16_t kModelVersion = 0x0300;
constexpr uint16_t kClassStyleRedraw = 3;  // redraw on horizontal and vertical resizing
constexpr uint32_t kWindowStyle = 0;
constexpr uint16_t kToolboxBitmap = 8000;
constexpr char kControlName[] = "DIzez";
constexpr uint16_t kControlVersion = 0;

}  // namespace

const MODEL kErrCtlModel{
    kModelVersion,     MODEL_fInvisAtRun | MODEL_fLoadMsg,
    JXERRCTLPROC,      kClassStyleRedraw,
    kWindowStyle,      static_cast<uint16_t>(kErrCtlDataSize),
    kToolboxBitmap,    kControlName,
    kControlName,      nullptr,
    kErrCtlProperties, kErrCtlEvents,
    kPosErrorLogName,  kEventErrorTrap,
    kPosErrorNumber,   kControlVersion,
};
