// The control's own properties, written once: one row a property, in list
// order. The positions (kPos*), the offsets (kOff*), the descriptions the
// host reads, what a set stores and which values a log entry shows are all
// made from this list; ErrCtlData in errctl.h stays the record's layout.
//
// Each row: X(position, name, field, type, access, set, log)
//   position  the place in the host's property list, also the wParam of its
//             property messages
//   name      as the host shows it to the developer and to application code
//   field     the member of ErrCtlData that holds the value
//   type      the host type (DT_*), the low byte of the flags
//   access    who may see and set it (record/model.cpp turns it into flags):
//             Design      listed at design time, read and set at run time
//             Run         not listed, read and set by application code
//             Out         not listed, read-only to application code
//             WriteOnly   not listed, set but never read back by the application
//             Hidden      read by the host and the pass only
//             DesignOnly  listed at design time, no run-time access at all
//   set       what a set of it does (control/setprop.cpp):
//             Ignore, StoreShort, StoreLong, StoreByte, ReplaceString,
//             ModuleFileName, ErrorNumber, LogOnly
//   log       LOGGED_AS(member): a log entry shows it, as that member of
//             EntryValues (log/logio.h); NOT_LOGGED: no entry does
#pragma once

// clang-format off
#define DIZEZ_OWN_PROPERTIES(X)                                                                                   \
  X(6,  "ErrorNumber",        ErrorNumber,        DT_SHORT, Run,        ErrorNumber,    LOGGED_AS(number))        \
  X(7,  "ErrorLine",          ErrorLine,          DT_LONG,  Run,        StoreLong,      LOGGED_AS(line))          \
  X(8,  "ErrorTableName",     ErrorTableName,     DT_HSZ,   Design,     ReplaceString,  NOT_LOGGED)               \
  X(9,  "ErrorLogName",       ErrorLogName,       DT_HSZ,   Design,     ReplaceString,  NOT_LOGGED)               \
  X(10, "ErrorLogText",       ErrorLogText,       DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(logText))       \
  X(11, "ErrorMessage",       ErrorMessage,       DT_HSZ,   Hidden,     Ignore,         LOGGED_AS(message))       \
  X(12, "ErrorBoxParameters", ErrorBoxParameters, DT_SHORT, Hidden,     Ignore,         NOT_LOGGED)               \
  X(13, "ErrorBoxResponse",   ErrorBoxResponse,   DT_SHORT, Out,        Ignore,         LOGGED_AS(response))      \
  X(14, "ErrorBoxTitle",      ErrorBoxTitle,      DT_HSZ,   Design,     ReplaceString,  NOT_LOGGED)               \
  X(15, "ErrorProcedure",     ErrorProcedure,     DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(procedure))     \
  X(16, "ErrorMessageVB",     ErrorMessageVB,     DT_HSZ,   WriteOnly,  ReplaceString,  NOT_LOGGED)               \
  X(17, "ErrorEXEName",       ErrorEXEName,       DT_HSZ,   Out,        ModuleFileName, LOGGED_AS(exeName))       \
  X(18, "ErrorUserID",        ErrorUserID,        DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(userId))        \
  X(19, "ErrorModule",        ErrorModule,        DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(module))        \
  X(20, "ErrorLevel",         ErrorLevel,         DT_SHORT, Out,        Ignore,         LOGGED_AS(level))         \
  X(21, "ErrorLevelOVD",      ErrorLevelOVD,      DT_SHORT, Run,        StoreShort,     LOGGED_AS(levelOverride)) \
  X(22, "ErrorResult",        ErrorResult,        DT_SHORT, Out,        Ignore,         NOT_LOGGED)               \
  X(23, "ErrorMemoryEnabled", ErrorMemoryEnabled, DT_BOOL,  Design,     StoreShort,     NOT_LOGGED)               \
  X(24, "LogOnly",            LogOnly,            DT_BOOL,  WriteOnly,  LogOnly,        NOT_LOGGED)               \
  X(25, "About...",           About,              DT_HSZ,   DesignOnly, Ignore,         NOT_LOGGED)               \
  X(26, "MessageLiteral",     MessageLiteral,     DT_BOOL,  Design,     StoreShort,     NOT_LOGGED)               \
  X(27, "LogEnabled",         LogEnabled,         DT_BOOL,  Design,     StoreShort,     NOT_LOGGED)               \
  X(28, "BypassLog",          BypassLog,          DT_BOOL,  Run,        StoreShort,     NOT_LOGGED)               \
  X(29, "TableEnabled",       TableEnabled,       DT_BOOL,  Design,     StoreShort,     NOT_LOGGED)               \
  X(30, "LogFormat",          LogFormat,          DT_ENUM,  Design,     StoreByte,      NOT_LOGGED)               \
  X(31, "UserLogTitle1",      UserLogTitle1,      DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(titles[0]))     \
  X(32, "UserLogField1",      UserLogField1,      DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(fields[0]))     \
  X(33, "UserLogTitle2",      UserLogTitle2,      DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(titles[1]))     \
  X(34, "UserLogField2",      UserLogField2,      DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(fields[1]))     \
  X(35, "UserLogTitle3",      UserLogTitle3,      DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(titles[2]))     \
  X(36, "UserLogField3",      UserLogField3,      DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(fields[2]))     \
  X(37, "UserLogTitle4",      UserLogTitle4,      DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(titles[3]))     \
  X(38, "UserLogField4",      UserLogField4,      DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(fields[3]))     \
  X(39, "UserLogTitle5",      UserLogTitle5,      DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(titles[4]))     \
  X(40, "UserLogField5",      UserLogField5,      DT_HSZ,   Run,        ReplaceString,  LOGGED_AS(fields[4]))     \
  X(41, "DisplayNumber",      DisplayNumber,      DT_BOOL,  Design,     StoreShort,     NOT_LOGGED)               \
  X(42, "DeveloperMode",      DeveloperMode,      DT_BOOL,  Design,     StoreShort,     NOT_LOGGED)
// clang-format on
