// A script for the tool's tests of faces: two level-15 boxes in turn, each
// answer printed ("first N", "second N").
#pragma once

namespace dizez_test {

constexpr char kTwoBoxesScript[] =
    "local err = AddControl('DIzez', 'Err')\n"
    "err.ErrorBoxTitle = 'Orders'\n"
    "err.ErrorMessageVB = 'Locked.'\n"
    "err.ErrorLevelOVD = 15\n"
    "err.ErrorNumber = 1\n"
    "print('first', err.ErrorBoxResponse)\n"
    "err.ErrorMessageVB = 'Locked again.'\n"
    "err.ErrorLevelOVD = 15\n"
    "err.ErrorNumber = 2\n"
    "print('second', err.ErrorBoxResponse)\n";

}  // namespace dizez_test
