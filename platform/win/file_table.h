// The open files behind the desktop's file handles, shared by the file
// services (files.cpp opens and closes, file_io.cpp reads and writes).
#pragma once

#include "win/win.h"

namespace win::detail {

// The descriptor of an open handle, or -1 when the handle is not open.
int DescriptorOf(HFILE file);

}  // namespace win::detail
