// Short hands for tests that use the desktop's file services directly.
#pragma once

#include <string>

#include "win/desktop.h"

namespace dizez_test {

// OpenFile with an OFSTRUCT of its own (the desktop requires one); the
// error code of a failed open is left in *error when given.
inline win::HFILE Open(const std::string& name, win::UINT style, win::WORD* error = nullptr) {
  win::OFSTRUCT reopen{};
  const win::HFILE file = win::OpenFile(name.c_str(), &reopen, style);
  if (error != nullptr) *error = reopen.nErrCode;
  return file;
}

// The length of an open file, the way the desktop tells it: a move to the
// end and back. -1 when either move fails.
inline long LengthOf(win::HFILE file) {
  const win::LONG here = win::_llseek(file, 0, win::FILE_CURRENT);
  const win::LONG end = win::_llseek(file, 0, win::FILE_END);
  if (here == win::HFILE_ERROR || end == win::HFILE_ERROR) return -1;
  return win::_llseek(file, here, win::FILE_BEGIN) == here ? end : -1;
}

}  // namespace dizez_test
