// The three texts a table that cannot be used answers with, as the user
// reads them, each followed by the two zero bytes the look-up writes.
#pragma once

#include <string>

namespace table_test {

inline const std::string kOpenFailure = std::string(
    "The JX handler has encountered a file error while opening the Message Table.\r\n"
    "Notify an application design person.\0\0",
    116);
inline const std::string kReadFailure = std::string(
    "The JX handler has encountered a file error while accessing the Message Table.\r\n"
    "Notify an application design person.\0\0",
    118);
inline const std::string kInvalidTable = std::string(
    "The JX handler has encountered an invalid Message Table.\r\n"
    "Notify an application design person.\0\0",
    96);

constexpr int16_t kFailureLevel = 40;

}  // namespace table_test
