// The message-table tools: compiling a text source into a table file,
// dumping a table file back to a source, and checking a table file for
// what its look-ups can never find.
#pragma once

#include <string>
#include <vector>

namespace dizez::tool {

// The table file for a source. fileName names the source in errors.
// Throws Failure with one "file:line: message" line per error found.
std::string CompileTableSource(const std::string& source, const std::string& fileName);

// A source that compiles back to exactly these bytes. Throws Failure when
// the bytes are not a table that the compiler could have written (a bad
// header, a trailing piece, numbers out of order, repeated or outside 1 to
// 32767), naming the first such record.
std::string DumpTable(const std::string& bytes, const std::string& fileName);

struct TableReport {
  std::string summary;                // "orders.tbl: valid header, 12 messages"
  std::vector<std::string> findings;  // one line each; empty when the table is sound
};
TableReport CheckTable(const std::string& bytes, const std::string& fileName);

}  // namespace dizez::tool
