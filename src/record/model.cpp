// The control's properties and events as the host sees them: the 37
// property descriptions, the 43-position property list and the two events,
// constant data that the model hands to the host.
#include "record/model.h"

#include <cstddef>

#include "record/errctl.h"

namespace {

// Every property: each set reaches the control procedure, the host reads the
// value from the record, and the value is saved with the form.
constexpr uint32_t kEvery = PF_fSetMsg | PF_fGetData | PF_fSaveData;
// A string property: the default procedure may store it.
constexpr uint32_t kString = kEvery | PF_fSetData | DT_HSZ;

// Design-time configuration, listed and settable at run time.
constexpr uint32_t kDesignString = kString;
constexpr uint32_t kDesignBool = kEvery | DT_BOOL;
constexpr uint32_t kDesignEnum = kEvery | DT_ENUM;
// Run-time input: not listed, read and written by application code.
constexpr uint32_t kRunString = kString | PF_fNoShow;
constexpr uint32_t kRunShort = kEvery | PF_fNoShow | DT_SHORT;
constexpr uint32_t kRunLong = kEvery | PF_fNoShow | DT_LONG;
constexpr uint32_t kRunBool = kEvery | PF_fNoShow | DT_BOOL;
// Run-time output: not listed, read-only to application code.
constexpr uint32_t kOutString = kRunString | PF_fNoRuntimeW;
constexpr uint32_t kOutShort = kRunShort | PF_fNoRuntimeW;
// Written by the application, never read back by it.
constexpr uint32_t kWriteOnlyString = kRunString | PF_fNoRuntimeR;
constexpr uint32_t kWriteOnlyBool = kRunBool | PF_fNoRuntimeR;
// Read by the host and the pass only.
constexpr uint32_t kHiddenString = kOutString | PF_fNoRuntimeR;
constexpr uint32_t kHiddenShort = kOutShort | PF_fNoRuntimeR;
// The About button: listed at design time, no run-time access at all.
constexpr uint32_t kDesignOnlyString = kString | PF_fNoRuntimeW | PF_fNoRuntimeR;

// Entries each ended by a zero byte; the literal's own terminator is the
// empty entry that ends the list.
constexpr char kLogFormatList[] =
    "0 - Text\0"
    "1 - Comma Delimited\0";
constexpr uint8_t kLogFormatMax = 1;

constexpr PROPINFO Prop(const char* name, uint32_t flags, uint16_t offset) {
  return PROPINFO{name, flags, offset, 0, 0, nullptr, 0};
}

constexpr PROPINFO kErrorNumber = Prop("ErrorNumber", kRunShort, offsetof(ErrCtlData, ErrorNumber));
constexpr PROPINFO kErrorLine = Prop("ErrorLine", kRunLong, offsetof(ErrCtlData, ErrorLine));
constexpr PROPINFO kErrorTableName = Prop("ErrorTableName", kDesignString, kOffErrorTableName);
constexpr PROPINFO kErrorLogName = Prop("ErrorLogName", kDesignString, kOffErrorLogName);
constexpr PROPINFO kErrorLogText = Prop("ErrorLogText", kRunString, kOffErrorLogText);
constexpr PROPINFO kErrorMessage = Prop("ErrorMessage", kHiddenString, kOffErrorMessage);
constexpr PROPINFO kErrorBoxParameters =
    Prop("ErrorBoxParameters", kHiddenShort, offsetof(ErrCtlData, ErrorBoxParameters));
constexpr PROPINFO kErrorBoxResponse =
    Prop("ErrorBoxResponse", kOutShort, offsetof(ErrCtlData, ErrorBoxResponse));
constexpr PROPINFO kErrorBoxTitle = Prop("ErrorBoxTitle", kDesignString, kOffErrorBoxTitle);
constexpr PROPINFO kErrorProcedure = Prop("ErrorProcedure", kRunString, kOffErrorProcedure);
constexpr PROPINFO kErrorMessageVB = Prop("ErrorMessageVB", kWriteOnlyString, kOffErrorMessageVB);
constexpr PROPINFO kErrorEXEName = Prop("ErrorEXEName", kOutString, kOffErrorEXEName);
constexpr PROPINFO kErrorUserID = Prop("ErrorUserID", kRunString, kOffErrorUserID);
constexpr PROPINFO kErrorModule = Prop("ErrorModule", kRunString, kOffErrorModule);
constexpr PROPINFO kErrorLevel = Prop("ErrorLevel", kOutShort, offsetof(ErrCtlData, ErrorLevel));
constexpr PROPINFO kErrorLevelOVD =
    Prop("ErrorLevelOVD", kRunShort, offsetof(ErrCtlData, ErrorLevelOVD));
constexpr PROPINFO kErrorResult = Prop("ErrorResult", kOutShort, offsetof(ErrCtlData, ErrorResult));
constexpr PROPINFO kErrorMemoryEnabled =
    Prop("ErrorMemoryEnabled", kDesignBool, offsetof(ErrCtlData, ErrorMemoryEnabled));
constexpr PROPINFO kLogOnly = Prop("LogOnly", kWriteOnlyBool, offsetof(ErrCtlData, LogOnly));
constexpr PROPINFO kAbout = Prop("About...", kDesignOnlyString, kOffAbout);
constexpr PROPINFO kMessageLiteral =
    Prop("MessageLiteral", kDesignBool, offsetof(ErrCtlData, MessageLiteral));
constexpr PROPINFO kLogEnabled = Prop("LogEnabled", kDesignBool, offsetof(ErrCtlData, LogEnabled));
constexpr PROPINFO kBypassLog = Prop("BypassLog", kRunBool, offsetof(ErrCtlData, BypassLog));
constexpr PROPINFO kTableEnabled =
    Prop("TableEnabled", kDesignBool, offsetof(ErrCtlData, TableEnabled));
constexpr PROPINFO kLogFormat{"LogFormat",    kDesignEnum,  offsetof(ErrCtlData, LogFormat), 0, 0,
                              kLogFormatList, kLogFormatMax};
constexpr PROPINFO kUserLogTitle1 = Prop("UserLogTitle1", kRunString, kOffUserLogTitle1);
constexpr PROPINFO kUserLogField1 = Prop("UserLogField1", kRunString, kOffUserLogField1);
constexpr PROPINFO kUserLogTitle2 = Prop("UserLogTitle2", kRunString, kOffUserLogTitle2);
constexpr PROPINFO kUserLogField2 = Prop("UserLogField2", kRunString, kOffUserLogField2);
constexpr PROPINFO kUserLogTitle3 = Prop("UserLogTitle3", kRunString, kOffUserLogTitle3);
constexpr PROPINFO kUserLogField3 = Prop("UserLogField3", kRunString, kOffUserLogField3);
constexpr PROPINFO kUserLogTitle4 = Prop("UserLogTitle4", kRunString, kOffUserLogTitle4);
constexpr PROPINFO kUserLogField4 = Prop("UserLogField4", kRunString, kOffUserLogField4);
constexpr PROPINFO kUserLogTitle5 = Prop("UserLogTitle5", kRunString, kOffUserLogTitle5);
constexpr PROPINFO kUserLogField5 = Prop("UserLogField5", kRunString, kOffUserLogField5);
constexpr PROPINFO kDisplayNumber =
    Prop("DisplayNumber", kDesignBool, offsetof(ErrCtlData, DisplayNumber));
constexpr PROPINFO kDeveloperMode =
    Prop("DeveloperMode", kDesignBool, offsetof(ErrCtlData, DeveloperMode));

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
    {0, &kErrorNumber},
    {0, &kErrorLine},
    {0, &kErrorTableName},
    {0, &kErrorLogName},
    {0, &kErrorLogText},  // 10
    {0, &kErrorMessage},
    {0, &kErrorBoxParameters},
    {0, &kErrorBoxResponse},
    {0, &kErrorBoxTitle},
    {0, &kErrorProcedure},  // 15
    {0, &kErrorMessageVB},
    {0, &kErrorEXEName},
    {0, &kErrorUserID},
    {0, &kErrorModule},
    {0, &kErrorLevel},  // 20
    {0, &kErrorLevelOVD},
    {0, &kErrorResult},
    {0, &kErrorMemoryEnabled},
    {0, &kLogOnly},
    {0, &kAbout},  // 25
    {0, &kMessageLiteral},
    {0, &kLogEnabled},
    {0, &kBypassLog},
    {0, &kTableEnabled},
    {0, &kLogFormat},  // 30
    {0, &kUserLogTitle1},
    {0, &kUserLogField1},
    {0, &kUserLogTitle2},
    {0, &kUserLogField2},
    {0, &kUserLogTitle3},  // 35
    {0, &kUserLogField3},
    {0, &kUserLogTitle4},
    {0, &kUserLogField4},
    {0, &kUserLogTitle5},
    {0, &kUserLogField5},  // 40
    {0, &kDisplayNumber},
    {0, &kDeveloperMode},
    {0, nullptr},  // end of the list
};
static_assert(sizeof kErrCtlProperties / sizeof kErrCtlProperties[0] == kPropertyCount + 1);

const EVENTINFO* const kErrCtlEvents[] = {&kErrorTrap, &kErrorLogSet, nullptr};
