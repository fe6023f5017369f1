// Whole-file reads and writes for the tool. A write goes to a temporary file
// in the target's directory and is renamed over the target only when all of
// it is on disk, so a failed command never leaves a partial file behind.
#pragma once

#include <cstddef>
#include <string>

namespace dizez::tool {

// The file's bytes. Throws Failure("cannot read FILE: reason").
std::string ReadWholeFile(const std::string& path);
// The same, reading no more than limit bytes and one more: a result longer
// than limit tells that the file is.
std::string ReadFileUpTo(const std::string& path, size_t limit);

// Replaces path by bytes, atomically: the file a link names (the link
// stays), with the permissions of the file it replaces; a link whose file
// is missing makes that file, and a loop of links is refused (ELOOP). A
// device, pipe or socket is written to as it is. Throws Failure("cannot write FILE:
// reason"); a file is then untouched and no temporary file is left.
void WriteFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace dizez::tool
