// The desktop API that the control may call, on the real desktop: the
// desktop's own header (mingw-w64's <windows.h>), which names every service,
// type and constant the control uses, unqualified, as our own desktop's
// header (platform/win/desktop.h) does. This header takes that one's place
// in the Windows build; nothing of the stand-in is here.
#pragma once

// The lean header: it leaves out, among others, the DDE management
// library, whose HSZ is not the host's.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>

// A module's file name as the host tells it: the host answers for the
// module of the application it runs (a script's path where the program is
// a script's host), the desktop for every other module. The control asks
// the host, as it does on our own desktop, where the host registers the
// application's module under the application's path.
extern "C" DWORD HostModuleFileName(HMODULE module, char* buffer, DWORD size);
#undef GetModuleFileName
#define GetModuleFileName HostModuleFileName

// The file calls that can lose work, as the control makes them: the
// desktop's own, each failure told to whoever watches the program's
// diagnostics with its reason, and what the Linux build's desktop refuses
// (a read-only file for writing, a device, a file of no file system)
// refused too (platform/realwin/file_warnings.cpp, in the control's DLL).
extern "C" {
HANDLE DesktopCreateFile(const char* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                         DWORD creation, DWORD flags, HANDLE templateFile);
HFILE DesktopOpenFile(const char* name, OFSTRUCT* reOpen, UINT style);
UINT Desktop_lread(HFILE file, void* buffer, UINT count);
long Desktop_hread(HFILE file, void* buffer, long count);
UINT Desktop_lwrite(HFILE file, const char* bytes, UINT count);
}
#undef CreateFile
#define CreateFile DesktopCreateFile
#define OpenFile DesktopOpenFile
#define _lread Desktop_lread
#define _hread Desktop_hread
#define _lwrite Desktop_lwrite

// Message boxes and their beep as the host shows them: the host answers
// with the face it runs (the desktop's own box, a console's text, listed
// answers, or none), so that a box can be answered where the desktop could
// show no window. The control asks the host, as it does on our own desktop.
extern "C" int HostMessageBox(HWND owner, const char* text, const char* caption, UINT style);
extern "C" BOOL HostMessageBeep(UINT type);
#undef MessageBox
#define MessageBox HostMessageBox
#define MessageBeep HostMessageBeep

// The desktop's error codes by the names the control gives them.
constexpr WORD kErrorAccessDenied = ERROR_ACCESS_DENIED;
constexpr WORD kErrorSharingViolation = ERROR_SHARING_VIOLATION;

// The file handle (for _lread, _lwrite, _llseek, _lclose) of a handle that
// CreateFile gave: the desktop's file handles are its handles' numbers.
inline HFILE FileHandleOf(HANDLE handle) {
  return static_cast<HFILE>(reinterpret_cast<intptr_t>(handle));
}
// And the handle (for SetFilePointerEx) of a file handle.
inline HANDLE HandleOfFile(HFILE file) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(file));
}
