// Reading a log back after a pass that a fault may have cut short: the
// timestamps masked, and the check that what was appended is a known entry
// with at most one contiguous piece (one failed write) missing.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace faults_test {

// Every 24-byte timestamp ("Tue Mar 08 14:05:09 1994") replaced by the same
// 24 bytes, so that entries written at different times compare equal.
std::string MaskTimestamps(const std::string& text);

// Success when appended equals one of the entries, or one of them with one
// contiguous run of bytes taken out (the bytes of a failed write, or the
// whole entry when the log could not be opened).
::testing::AssertionResult IsEntryWithOnePieceMissing(const std::vector<std::string>& entries,
                                                      const std::string& appended);

}  // namespace faults_test
