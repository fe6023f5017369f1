// The control's file calls on the real desktop, as the control makes them:
// the desktop's own CreateFile, OpenFile, _lread and _lwrite, and for each
// failure that loses work a line to whoever watches the program's
// diagnostics (OutputDebugString), with the desktop's reason in the words
// the C library gives the matching error, as the Linux build's desktop
// tells its own. What the desktop lets through and the Linux build's
// refuses is refused here too: a read-only file opened for writing (the
// administrator included), a device, pipe or console, and a file of a
// virtual device that belongs to no volume (Linux's /proc under Wine).
#include <windows.h>
#include <winternl.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "common/quoted.h"

namespace {

// The answer of the volume's device query (FileFsDeviceInformation).
struct VolumeDevice {
  ULONG type;
  ULONG characteristics;
};
constexpr auto kFileFsDeviceInformation = static_cast<FS_INFORMATION_CLASS>(4);
constexpr ULONG kVirtualDiskDevice = 0x24;  // FILE_DEVICE_VIRTUAL_DISK
// The devices that GetFileType gives as a character device or a pipe:
// FILE_DEVICE_NAMED_PIPE, _NULL, _PARALLEL_PORT, _SERIAL_PORT, _TAPE,
// _UNKNOWN and _CONSOLE.
constexpr ULONG kNoFileDevices[] = {0x11, 0x15, 0x16, 0x1b, 0x1f, 0x22, 0x50};

// Whose words a refusal of ours gives.
constexpr char kReadOnly[] = "it is read-only";
constexpr char kNoRegularFile[] = "it is not a regular file";
constexpr char kNoVolume[] = "it is on a virtual device of no volume, not a file";

bool WantsWrite(DWORD access) {
  return (access & GENERIC_WRITE) != 0;
}

// The file's attributes, or INVALID_FILE_ATTRIBUTES; the last error is kept.
DWORD AttributesOf(const char* name) {
  const DWORD error = GetLastError();
  const DWORD attributes = GetFileAttributesA(name);
  SetLastError(error);
  return attributes;
}

// The desktop's own text of an error code, without its closing stop and
// line end, and with its number.
std::string DesktopText(DWORD code) {
  char* text = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string why = length != 0 ? std::string(text, length) : "error";
  if (text != nullptr) LocalFree(text);
  while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.')) {
    why.pop_back();
  }
  return why + " (error " + std::to_string(code) + ")";
}

// Why a call on name failed with the desktop's error code: the C library's
// words for the matching error where there is one (the words of the
// Linux build's warnings), the desktop's own text where there is none.
std::string ReasonOf(DWORD code, const char* name) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return std::strerror(ENOENT);
    case ERROR_ACCESS_DENIED: {
      const DWORD attributes = name != nullptr ? AttributesOf(name) : INVALID_FILE_ATTRIBUTES;
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return std::strerror(EISDIR);
      }
      return std::strerror(EACCES);
    }
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "another handle holds its lock";
    case ERROR_TOO_MANY_OPEN_FILES:
      return std::strerror(EMFILE);
    case ERROR_FILENAME_EXCED_RANGE:
      return std::strerror(ENAMETOOLONG);
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return std::strerror(EINVAL);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::strerror(ENOSPC);
    case ERROR_WRITE_PROTECT:
      return std::strerror(EROFS);
    default:
      return DesktopText(code);
  }
}

void Warn(const std::string& line) {
  OutputDebugStringA(line.c_str());
}

void WarnOpen(const char* name, bool write, const std::string& why) {
  const char* purpose = write ? " for writing" : " for reading";
  if (name == nullptr || *name == '\0') {
    Warn(std::string("cannot open a file without a name") + purpose);
    return;
  }
  Warn("cannot open " + ascii::Quoted(name) + purpose + ": " + why);
}

// The path of an open file as the desktop names it, for a warning about a
// read or a write.
std::string PathOf(HANDLE file) {
  char path[MAX_PATH * 4];
  const DWORD length = GetFinalPathNameByHandleA(file, path, sizeof path, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= sizeof path) {
    return "file " + std::to_string(reinterpret_cast<uintptr_t>(file));
  }
  std::string name(path, length);
  constexpr char kLongPrefix[] = "\\\\?\\";
  if (name.rfind(kLongPrefix, 0) == 0) name.erase(0, sizeof kLongPrefix - 1);
  return name;
}

// A read or a write of file that failed with the desktop's error code (0:
// a write cut short); the last error is kept.
void WarnAboutFile(const char* verb, HFILE file, DWORD error) {
  Warn(std::string("cannot ") + verb + " " +
       ascii::Quoted(PathOf(reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)))) + ": " +
       (error != 0 ? ReasonOf(error, nullptr) : "it failed"));
  SetLastError(error);
}

// Why an open file may not be used as a log or a table: null, or the
// refusal. A file the desktop gives no disk type (a device such as NUL or
// COM1, a pipe, a console) is no file; nor is one opened for writing on a
// virtual device that belongs to no volume the desktop knows (Wine's view
// of /proc, where a write would command the system, not add to a file; a
// RAM disk has a volume, and Wine's view of tmpfs is a disk). A table,
// opened for update but never written, may be read there.
// One query of the volume's device answers both: the device types that
// GetFileType calls a character device or a pipe are the no-files (asking
// GetFileType too would ask the same query again, three system calls an
// entry under Wine: make windows-bench, windows_*_entry_vs_win32_floor).
const char* RefusalOf(HANDLE file, bool write) {
  IO_STATUS_BLOCK status{};
  VolumeDevice device{};
  if (NtQueryVolumeInformationFile(file, &status, &device, sizeof device,
                                   kFileFsDeviceInformation) != 0) {
    return GetFileType(file) != FILE_TYPE_DISK ? kNoRegularFile : nullptr;
  }
  for (const ULONG type : kNoFileDevices) {
    if (device.type == type) return kNoRegularFile;
  }
  if (write && device.type == kVirtualDiskDevice) {
    DWORD serial = 0;
    if (!GetVolumeInformationByHandleW(file, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
      return kNoVolume;
    }
  }
  return nullptr;
}

// A read-only file (the desktop's attribute) is not opened for writing by
// anyone: the desktop refuses it, and so does Wine for all but the
// super-user, for whom it is refused here.
bool IsReadOnlyFile(const char* name) {
  const DWORD attributes = AttributesOf(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
         !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The same, by an open file's handle.
bool IsReadOnlyHandle(HANDLE file) {
  FILE_BASIC_INFO info{};
  return GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info) != 0 &&
         (info.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0 &&
         (info.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

extern "C" {

// The desktop's CreateFile, with the refusals above and a warning for each
// failure, except where the caller may try again: a sharing violation (the
// desktop's "try again"; whoever gives up says so), and a refusal of
// reading and writing together (the log is then asked for writing alone,
// whose refusal is warned of).
HANDLE DesktopCreateFile(const char* name, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                         DWORD creation, DWORD flags, HANDLE templateFile) {
  const bool write = WantsWrite(access);
  // A read-only file is refused by the desktop, or once open (as it opens
  // for the super-user under Wine), by its handle's attributes: a look at
  // the path before every open would cost each log entry its own look-up
  // of the path (make windows-bench, windows_*_entry_vs_win32_floor).
  const HANDLE file = CreateFileA(name, access, share, security, creation, flags, templateFile);
  if (file != INVALID_HANDLE_VALUE) {
    const char* refusal = write && IsReadOnlyHandle(file) ? kReadOnly : RefusalOf(file, write);
    if (refusal == nullptr) return file;
    CloseHandle(file);
    SetLastError(ERROR_ACCESS_DENIED);
    if (refusal != kReadOnly || (access & GENERIC_READ) == 0) WarnOpen(name, write, refusal);
    return INVALID_HANDLE_VALUE;
  }
  const DWORD error = GetLastError();
  const bool readOnly =
      error == ERROR_ACCESS_DENIED && write && name != nullptr && IsReadOnlyFile(name);
  const bool mayRetry = error == ERROR_SHARING_VIOLATION ||
                        (error == ERROR_ACCESS_DENIED && write && (access & GENERIC_READ) != 0);
  if (!mayRetry) WarnOpen(name, write, readOnly ? kReadOnly : ReasonOf(error, name));
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

// The desktop's OpenFile, with the refusals above and a warning for each
// failed open (a probe, OF_EXIST, is not warned of).
HFILE DesktopOpenFile(const char* name, OFSTRUCT* reOpen, UINT style) {
  constexpr UINT kAccessMask = OF_READ | OF_WRITE | OF_READWRITE;
  const bool mayWrite = (style & kAccessMask) != OF_READ || (style & OF_CREATE) != 0;
  // Told as an open for writing when it creates or only writes; one for
  // update of a file that exists (as a message table is opened) is told
  // as one for reading, what it is for.
  const bool write = (style & OF_CREATE) != 0 || (style & kAccessMask) == OF_WRITE;
  const bool probe = (style & OF_EXIST) != 0;
  if (!probe && mayWrite && name != nullptr && IsReadOnlyFile(name)) {
    if (reOpen != nullptr) reOpen->nErrCode = ERROR_ACCESS_DENIED;
    SetLastError(ERROR_ACCESS_DENIED);
    WarnOpen(name, write, kReadOnly);
    return HFILE_ERROR;
  }
  const HFILE file = OpenFile(name, reOpen, style);
  if (file != HFILE_ERROR) {
    if (probe) return file;
    const char* refusal =
        RefusalOf(reinterpret_cast<HANDLE>(static_cast<intptr_t>(file)), write);
    if (refusal == nullptr) return file;
    _lclose(file);
    if (reOpen != nullptr) reOpen->nErrCode = ERROR_ACCESS_DENIED;
    SetLastError(ERROR_ACCESS_DENIED);
    WarnOpen(name, write, refusal);
    return HFILE_ERROR;
  }
  const DWORD error = reOpen != nullptr && reOpen->nErrCode != 0 ? reOpen->nErrCode : GetLastError();
  if (!probe) WarnOpen(name, write, ReasonOf(error, name));
  SetLastError(error);
  return HFILE_ERROR;
}

/******************************************************************
 *  Desktop_lread, Desktop_hread, Desktop_lwrite
 *
 * The desktop's _lread, _hread and _lwrite; a read that fails, and a write
 * that fails or is cut short, is warned of with the file's path.
 */
UINT Desktop_lread(HFILE file, void* buffer, UINT count) {
  const UINT got = _lread(file, buffer, count);
  if (got == static_cast<UINT>(HFILE_ERROR)) WarnAboutFile("read", file, GetLastError());
  return got;
}

long Desktop_hread(HFILE file, void* buffer, long count) {
  const long got = _hread(file, buffer, count);
  if (got == HFILE_ERROR) WarnAboutFile("read", file, GetLastError());
  return got;
}

UINT Desktop_lwrite(HFILE file, const char* bytes, UINT count) {
  const UINT put = _lwrite(file, bytes, count);
  if (put != count) {
    WarnAboutFile("write", file, put == static_cast<UINT>(HFILE_ERROR) ? GetLastError() : 0);
  }
  return put;
}

}  // extern "C"
