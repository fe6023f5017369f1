// What the host asks of the desktop beyond the services that every desktop
// names alike (windows, classes, procedures): loading a control library,
// the running program's module, the message loop and host-run dialogs. One
// implementation per desktop: desktop_standin.cpp for our own, and
// platform/realwin/host_desktop.cpp for the real one.
#pragma once

#include <string>
#include <vector>

#include "host/vbapi.h"

namespace dizez::vbhost::desktop {

// Loads the control library moduleName the desktop's way (from the
// program's directory, then from each of searchDirs). 0 with *why set to a
// one-line reason when it cannot.
HINSTANCE LoadModule(const std::string& moduleName, const std::vector<std::string>& searchDirs,
                     std::string* why);
// True when the desktop's loader itself runs a loaded library's start-up
// (LibMain) and exit routine (WEP), so that the host must not run them again.
bool LoaderRunsStartUp();
// The module of a host task's application: path is the program (or script)
// it runs. 0 on failure.
HINSTANCE ApplicationModule(const std::string& path);
// The module of a control library linked into the program, with its
// resources (a resource table of our own desktop; the real desktop finds the
// program's own). 0 on failure.
HINSTANCE LinkedModule(const std::string& moduleName, const void* resources);
// A form's or a control's window where the desktop shows no windows (no
// display): one that only takes messages, or 0 where the desktop has no
// such window.
HWND WindowWithoutDisplay(const char* className, const char* name, DWORD style,
                          HINSTANCE instance);
// The real path of the running program.
std::string ProgramPath();
// Whether the files the control writes are synced to the disk as each is
// closed (a task's durable logs).
void SetDurableWrites(bool durable);
// Dispatches the posted messages until none is left.
void PumpMessages();
// Runs the library's dialog template modally through the user-interface
// face in use; the dialog's result, or -1 when it cannot be shown.
int RunDialog(HINSTANCE library, const char* templateName, HWND owner, DLGPROC proc, LPARAM param);

}  // namespace dizez::vbhost::desktop
