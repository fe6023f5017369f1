// `dizez table compile | dump | check`: the file side of the table tools.
#include <cstdio>
#include <filesystem>

#include "commands.h"
#include "files.h"
#include "table/record.h"
#include "table_tools.h"
#include "tool_error.h"

namespace dizez::tool {

int CompileTable(const std::string& source, const std::string& output) {
  std::error_code error;
  if (std::filesystem::equivalent(source, output, error)) {
    throw Failure("-o " + Shortened(output) +
                  " is the source itself; the table would replace it (give another -o)");
  }
  const std::string table = CompileTableSource(ReadWholeFile(source), source);
  WriteFileAtomically(output, table);
  return kExitOk;
}

namespace {

// The table file's bytes; a file over the limit of a table is refused
// after reading no more than that.
std::string ReadTableFile(const std::string& table) {
  std::string bytes = ReadFileUpTo(table, kTableSizeLimit);
  if (bytes.size() > kTableSizeLimit) {
    throw Failure(Shortened(table) + ": the file is larger than " +
                  std::to_string(kTableSizeLimit) + " bytes (" + std::to_string(kTableRecordLimit) +
                  " records), the most a table may hold; every look-up answers with the "
                  "invalid-table text");
  }
  return bytes;
}

}  // namespace

int DumpTableFile(const std::string& table) {
  const std::string source = DumpTable(ReadTableFile(table), table);
  std::fputs(source.c_str(), stdout);
  return kExitOk;
}

int CheckTableFile(const std::string& table) {
  const TableReport report = CheckTable(ReadTableFile(table), table);
  std::string out = report.summary + "\n";
  for (const std::string& finding : report.findings) out += finding + "\n";
  std::fputs(out.c_str(), stdout);
  return report.findings.empty() ? kExitOk : kExitFailure;
}

}  // namespace dizez::tool
