// `dizez table compile | dump | check`: the file side of the table tools.
#include <cstdio>
#include <filesystem>

#include "commands.h"
#include "files.h"
#include "table_tools.h"
#include "tool_error.h"

namespace dizez::tool {

int CompileTable(const std::string& source, const std::string& output) {
  std::error_code error;
  if (std::filesystem::equivalent(source, output, error)) {
    throw Failure(output + ": is the source itself; the table would replace it (give another -o)");
  }
  const std::string table = CompileTableSource(ReadWholeFile(source), source);
  WriteFileAtomically(output, table);
  return kExitOk;
}

int DumpTableFile(const std::string& table) {
  const std::string source = DumpTable(ReadWholeFile(table), table);
  std::fputs(source.c_str(), stdout);
  return kExitOk;
}

int CheckTableFile(const std::string& table) {
  const TableReport report = CheckTable(ReadWholeFile(table), table);
  std::string out = report.summary + "\n";
  for (const std::string& finding : report.findings) out += finding + "\n";
  std::fputs(out.c_str(), stdout);
  return report.findings.empty() ? kExitOk : kExitFailure;
}

}  // namespace dizez::tool
