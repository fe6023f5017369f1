// The desktop's kernel and user services that the control and its host may
// call, provided on POSIX: files, global memory, message boxes, windows and
// messages, modules and resources, dialogs. One function per desktop
// service, with the desktop's names, widths and failure values at the
// boundary.
//
// The stand-in declares everything in namespace win and also names it
// unqualified, as the desktop's own headers do; the control uses the
// unqualified names only, so that a header over the real desktop API can
// take this one's place. Everything here runs on one thread: the host's.
// Every service that can fail can be made to fail by a test (win/testing.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "win/dialog_layout.h"

// The desktop's calling conventions of its callbacks and its own entry
// points: the compiler's default on this desktop.
#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef WINAPI
#define WINAPI
#endif

namespace win {
// ---------------------------------------------------------------------------
// Types. Handles keep the desktop's widths; message parameters that can carry
// a pointer (lParam, results) are pointer-sized.
using BYTE = uint8_t;
using WORD = uint16_t;
using DWORD = uint32_t;
using UINT = uint32_t;
using BOOL = int;
using LONG = int32_t;
using ATOM = uint16_t;
using HWND = uint16_t;
using HINSTANCE = uint16_t;
using HGLOBAL = uint16_t;
using HFILE = int;
using WPARAM = uint16_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using INT_PTR = intptr_t;
// A 64-bit file position or length, whole (QuadPart) or in its two halves.
union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  int64_t QuadPart;
};

constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// ---------------------------------------------------------------------------
// Files.
constexpr HFILE HFILE_ERROR = -1;

constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_CREATE = 0x1000;
constexpr UINT OF_EXIST = 0x4000;
// Others may read the file but not write it while it is open: a whole-file
// advisory lock, held until _lclose. A second such open of the same file,
// by this process or another, fails at once with kErrorSharingViolation;
// the caller retries if it means to wait. Readers and other writers are
// never held up. A file system that keeps no locks opens the file unlocked.
constexpr UINT OF_SHARE_DENY_WRITE = 0x0020;

// The desktop's error codes, as OpenFile leaves them in nErrCode.
constexpr WORD kErrorFileNotFound = 2;
constexpr WORD kErrorPathNotFound = 3;
constexpr WORD kErrorTooManyOpenFiles = 4;
constexpr WORD kErrorAccessDenied = 5;
constexpr WORD kErrorInvalidName = 123;
constexpr WORD kErrorSharingViolation = 32;  // locked by another handle
constexpr WORD kErrorInvalidParameter = 87;
constexpr WORD kErrorGeneral = 31;

struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;         // the desktop's error code of a failed open, else 0
  char szPathName[128];  // the name as given, cut to 127 bytes (informational)
};

// OpenFile: OF_EXIST answers whether the file could be opened for reading,
// without opening it (the result is then a non-negative value that is not
// an open handle); OF_READ, OF_WRITE, OF_READWRITE open an existing file
// with that access, content in place; OF_CREATE creates a new, empty file
// (emptying one that exists) opened for writing. Only regular files open:
// a directory, FIFO, socket or device is refused (kErrorAccessDenied)
// without waiting for it. The name is used unchanged; a name without a
// directory is taken relative to the current directory. Returns the
// handle, or HFILE_ERROR with reOpen->nErrCode set. reOpen is required: a
// null one is refused (HFILE_ERROR).
HFILE OpenFile(const char* fileName, OFSTRUCT* reOpen, UINT style);

// CreateFile, for the one thing OpenFile cannot do: open a file that
// exists, content in place, or create it when it does not, in one step, so
// that no creation can empty what another process has just written
// (OPEN_ALWAYS). Access is GENERIC_READ and/or GENERIC_WRITE; share is
// FILE_SHARE_READ (others may read but not write: the whole-file lock of
// OF_SHARE_DENY_WRITE, refused at once with kErrorSharingViolation while
// another handle holds it) or FILE_SHARE_READ | FILE_SHARE_WRITE (no lock);
// creation is OPEN_EXISTING or OPEN_ALWAYS. security and templateFile must
// be null. Only regular files open, as for OpenFile. Returns the handle
// (FileHandleOf gives it as a file handle), or INVALID_HANDLE_VALUE with
// GetLastError set to the desktop's error code.
using HANDLE = void*;
inline HANDLE const INVALID_HANDLE_VALUE = reinterpret_cast<HANDLE>(-1);
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD FILE_SHARE_READ = 0x0001;
constexpr DWORD FILE_SHARE_WRITE = 0x0002;
constexpr DWORD OPEN_EXISTING = 3;
constexpr DWORD OPEN_ALWAYS = 4;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x0080;
HANDLE CreateFile(const char* fileName, DWORD access, DWORD share, void* security, DWORD creation,
                  DWORD flags, HANDLE templateFile);
// The error code of the last CreateFile that failed.
DWORD GetLastError();
// The file handle (for _lread, _lwrite, _llseek, _lclose) of a handle that
// CreateFile gave: the desktop's file handles are its handles' numbers.
inline HFILE FileHandleOf(HANDLE handle) {
  return static_cast<HFILE>(reinterpret_cast<intptr_t>(handle));
}
// And the handle (for SetFilePointerEx) of a file handle.
inline HANDLE HandleOfFile(HFILE file) {
  return reinterpret_cast<HANDLE>(static_cast<intptr_t>(file));
}

// The origins of _llseek.
constexpr int FILE_BEGIN = 0;
constexpr int FILE_CURRENT = 1;
constexpr int FILE_END = 2;

// _llseek: from origin FILE_BEGIN, FILE_CURRENT or FILE_END. Returns the new
// position, or HFILE_ERROR (also when held writes passed on by the move were
// refused). A position that a LONG cannot hold (2 GB and more) is refused
// with HFILE_ERROR, and the handle stays where it was. After a move to the
// end, writes go to the end as it is when they reach the file.
LONG _llseek(HFILE file, LONG offset, int origin);
// SetFilePointerEx: the same move with 64-bit positions, for files of any
// size the file system holds. *newPosition (when not null) gets the new
// position. FALSE for a bad handle or origin and a position before the
// start (the handle stays where it was), and when held writes passed on by
// the move were refused (the move is made all the same).
BOOL SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, LARGE_INTEGER* newPosition,
                      DWORD origin);

// _lread / _lwrite: return the number of bytes transferred, or
// static_cast<UINT>(HFILE_ERROR). A write either writes every byte or fails.
// Writes are held per handle and passed on to the file, in order, when the
// handle is next moved, read or closed (or when much is held); a held write
// that the file then refuses makes the next move and _lclose fail. A write
// of 0 bytes makes the file end at the position (cut or grown). A read
// through a handle opened for writing alone fails at once.
UINT _lread(HFILE file, void* buffer, UINT bytes);
UINT _lwrite(HFILE file, const char* buffer, UINT bytes);

// _hread: one read of any size (larger than 64 KB included). Returns the
// number of bytes read (fewer only at the end of the file), or HFILE_ERROR.
long _hread(HFILE file, void* buffer, long bytes);

// _lclose: passes the held writes on and closes the handle. Returns 0, or
// HFILE_ERROR (also for a handle that is not open, and when held writes were
// refused). The handle is released in either case.
HFILE _lclose(HFILE file);

// Durable writes (off at start): while on, _lclose syncs a file written
// through the handle to the disk before the handle, and its lock, is given
// up. The host's setting.
void SetDurableWrites(bool durable);

// ---------------------------------------------------------------------------
// Time.
// Sleep: suspends the caller for about milliseconds (0: gives up the rest
// of its turn).
void Sleep(DWORD milliseconds);
// GetTickCount: milliseconds since some fixed moment, wrapping at 2^32.
DWORD GetTickCount();

// OutputDebugString: a line for whoever watches the program's diagnostics
// (the warning sink, below); nothing when nobody does. Cannot fail.
void OutputDebugString(const char* text);

// ---------------------------------------------------------------------------
// Global memory. Blocks are fixed in place for their life: GlobalLock gives
// the same address each time.
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_DDESHARE = 0x2000;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);  // 0 on failure
void* GlobalLock(HGLOBAL block);               // null for a bad handle
BOOL GlobalUnlock(HGLOBAL block);              // TRUE while still locked
HGLOBAL GlobalFree(HGLOBAL block);             // 0 on success, else block
DWORD GlobalSize(HGLOBAL block);               // 0 for a bad handle

// ---------------------------------------------------------------------------
// Message boxes.
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;
constexpr UINT MB_ICONSTOP = 0x0010;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONINFORMATION = 0x0040;
constexpr UINT MB_ICONMASK = 0x00F0;
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// MessageBox: shows the box through the current user-interface face and
// returns the answer (IDOK to IDNO), or 0 when the box cannot be shown. A
// null caption gives the system's default caption, "Error".
int MessageBox(HWND owner, const char* text, const char* caption, UINT style);
BOOL MessageBeep(UINT type);

// ---------------------------------------------------------------------------
// Windows and messages.
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_SHOWWINDOW = 0x0018;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr UINT WM_USER = 0x0400;

constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD DS_MODALFRAME = 0x0080;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// Window and dialog procedures are called by the desktop in its own
// calling convention (CALLBACK: stdcall on the 32-bit real desktop, and
// nothing here); a dialog procedure answers a pointer-sized INT_PTR.
using WNDPROC = LRESULT(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);
using DLGPROC = INT_PTR(CALLBACK*)(HWND, UINT, WPARAM, LPARAM);

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  WORD hIcon;
  WORD hCursor;
  WORD hbrBackground;
  const char* lpszMenuName;
  const char* lpszClassName;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// RegisterClass: 0 on failure (also for a name already registered by the
// same instance). UnregisterClass: FALSE when no such class or windows of it
// still exist.
ATOM RegisterClass(const WNDCLASS* windowClass);
BOOL UnregisterClass(const char* className, HINSTANCE instance);

// CreateWindow: sends WM_CREATE (lParam: param) before returning; 0 when the
// class is unknown, the window cannot be made, or WM_CREATE answers -1.
HWND CreateWindow(const char* className, const char* title, DWORD style, int x, int y, int width,
                  int height, HWND parent, WORD menu, HINSTANCE instance, void* param);
// ShowWindow: sends WM_SHOWWINDOW (wParam 1 when shown, 0 when hidden) if the
// visibility changes; returns the previous visibility.
BOOL ShowWindow(HWND window, int command);
// DestroyWindow: sends WM_DESTROY, then the handle is no longer valid.
BOOL DestroyWindow(HWND window);
BOOL IsWindow(HWND window);
LRESULT DefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT SendMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
// PeekMessage: the oldest posted message for window (0: any window).
BOOL PeekMessage(MSG* message, HWND window, UINT filterMin, UINT filterMax, UINT remove);
LRESULT DispatchMessage(const MSG* message);
// PumpMessages: dispatches posted messages until the queue is empty, those
// posted meanwhile included. Returns how many were dispatched.
int PumpMessages();

// ---------------------------------------------------------------------------
// Modules and resources.
enum class ResourceType { Dialog, Icon, Bitmap };

// One resource of a module: a dialog (data points to a DialogTemplate), or an
// icon or bitmap (data points to the bytes of an .ico or .bmp file).
struct Resource {
  ResourceType type;
  const char* name;  // null when found by id
  int id;            // 0 when found by name
  const void* data;
  size_t size;
};

struct ResourceTable {
  const Resource* entries;
  size_t count;
};

// A loadable module exports its resources under this C name.
constexpr const char* kResourceTableSymbol = "DesktopModuleResources";
using ResourceTableProc = const ResourceTable* (*)();

// RegisterModule: makes a module known to the desktop without loading it:
// the running application (path: its executable or script), or a library
// linked into the program. Returns its instance handle, 0 on failure.
HINSTANCE RegisterModule(const char* moduleName, const char* path, const ResourceTable* resources);
// LoadLibrary: loads the module file "<moduleName>.so" from the directory of
// the running executable, then from each of searchDirs in turn. An already
// loaded module is shared (its use count goes up). Returns 0 and sets
// *error to a one-line reason on failure.
HINSTANCE LoadLibrary(const char* moduleName, const std::vector<std::string>& searchDirs,
                      std::string* error);
void* GetProcAddress(HINSTANCE module, const char* name);  // null when missing
BOOL FreeLibrary(HINSTANCE module);                        // unloads with the last use
HINSTANCE GetModuleHandle(const char* moduleName);         // 0 when not known
// GetModuleFileName: copies the module's path, zero-terminated. Returns its
// length; when the buffer is too small the copy is cut to size - 1 bytes and
// size is returned. 0 on failure.
int GetModuleFileName(HINSTANCE module, char* buffer, int size);
const Resource* FindResource(HINSTANCE module, ResourceType type, const char* name);
const Resource* FindResource(HINSTANCE module, ResourceType type, int id);

// ---------------------------------------------------------------------------
// Dialogs. DialogBoxParam runs the module's dialog template modally through
// the current user-interface face: WM_INITDIALOG (lParam: param) is sent to
// the dialog procedure, then the user's actions as WM_COMMAND and WM_CLOSE,
// until EndDialog. Returns the EndDialog result, or -1 when the template is
// missing or the dialog cannot be shown.
int DialogBoxParam(HINSTANCE module, const char* templateName, HWND owner, DLGPROC proc,
                   LPARAM param);
BOOL EndDialog(HWND dialog, int result);

}  // namespace win

// The desktop's names, unqualified. TRUE and FALSE stay in namespace win:
// toolkits that define them as macros may be included beside this header.
using win::_hread;
using win::_lclose;
using win::_llseek;
using win::_lread;
using win::_lwrite;
using win::ATOM;
using win::BOOL;
using win::BYTE;
using win::CreateFile;
using win::CreateWindow;
using win::DefWindowProc;
using win::DestroyWindow;
using win::DialogBoxParam;
using win::DispatchMessage;
using win::DLGPROC;
using win::DS_MODALFRAME;
using win::DWORD;
using win::EndDialog;
using win::FILE_ATTRIBUTE_NORMAL;
using win::FILE_BEGIN;
using win::FILE_CURRENT;
using win::FILE_END;
using win::FILE_SHARE_READ;
using win::FILE_SHARE_WRITE;
using win::FileHandleOf;
using win::HandleOfFile;
using win::FindResource;
using win::FreeLibrary;
using win::GENERIC_READ;
using win::GENERIC_WRITE;
using win::GetLastError;
using win::GetModuleFileName;
using win::GetModuleHandle;
using win::GetProcAddress;
using win::GetTickCount;
using win::GlobalAlloc;
using win::GlobalFree;
using win::GlobalLock;
using win::GlobalSize;
using win::GlobalUnlock;
using win::GMEM_DDESHARE;
using win::GMEM_FIXED;
using win::GMEM_MOVEABLE;
using win::GMEM_ZEROINIT;
using win::HANDLE;
using win::HFILE;
using win::HFILE_ERROR;
using win::HGLOBAL;
using win::HINSTANCE;
using win::HWND;
using win::IDABORT;
using win::IDCANCEL;
using win::IDIGNORE;
using win::IDNO;
using win::IDOK;
using win::IDRETRY;
using win::IDYES;
using win::INT_PTR;
using win::INVALID_HANDLE_VALUE;
using win::IsWindow;
using win::kErrorAccessDenied;
using win::kErrorFileNotFound;
using win::kErrorGeneral;
using win::kErrorInvalidName;
using win::kErrorInvalidParameter;
using win::kErrorPathNotFound;
using win::kErrorSharingViolation;
using win::kErrorTooManyOpenFiles;
using win::LARGE_INTEGER;
using win::LoadLibrary;
using win::LONG;
using win::LPARAM;
using win::LRESULT;
using win::MB_ABORTRETRYIGNORE;
using win::MB_DEFBUTTON1;
using win::MB_DEFBUTTON2;
using win::MB_DEFBUTTON3;
using win::MB_DEFMASK;
using win::MB_ICONEXCLAMATION;
using win::MB_ICONINFORMATION;
using win::MB_ICONMASK;
using win::MB_ICONQUESTION;
using win::MB_ICONSTOP;
using win::MB_OK;
using win::MB_OKCANCEL;
using win::MB_RETRYCANCEL;
using win::MB_TYPEMASK;
using win::MB_YESNO;
using win::MB_YESNOCANCEL;
using win::MessageBeep;
using win::MessageBox;
using win::MSG;
using win::OF_CREATE;
using win::OF_EXIST;
using win::OF_READ;
using win::OF_READWRITE;
using win::OF_SHARE_DENY_WRITE;
using win::OF_WRITE;
using win::OFSTRUCT;
using win::OPEN_ALWAYS;
using win::OPEN_EXISTING;
using win::OpenFile;
using win::OutputDebugString;
using win::PeekMessage;
using win::PM_NOREMOVE;
using win::PM_REMOVE;
using win::PostMessage;
using win::PumpMessages;
using win::RegisterClass;
using win::RegisterModule;
using win::Resource;
using win::ResourceTable;
using win::ResourceTableProc;
using win::ResourceType;
using win::SendMessage;
using win::SetFilePointerEx;
using win::ShowWindow;
using win::Sleep;
using win::SW_HIDE;
using win::SW_SHOW;
using win::SW_SHOWNORMAL;
using win::UINT;
using win::UnregisterClass;
using win::WM_CLOSE;
using win::WM_COMMAND;
using win::WM_CREATE;
using win::WM_DESTROY;
using win::WM_INITDIALOG;
using win::WM_SHOWWINDOW;
using win::WM_USER;
using win::WNDCLASS;
using win::WNDPROC;
using win::WORD;
using win::WPARAM;
using win::WS_CAPTION;
using win::WS_POPUP;
using win::WS_SYSMENU;
