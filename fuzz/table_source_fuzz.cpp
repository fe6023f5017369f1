// Fuzzes the message-table compiler and its dump. The input, read as a
// table source, either fails with a clear error or compiles to a table
// whose dump compiles back to the same bytes (a fixed point); read as table
// bytes, it is either refused by the dump or dumped to a source that
// compiles back to exactly those bytes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "table_tools.h"
#include "tool_error.h"

namespace {

constexpr char kSourceName[] = "input.msg";
constexpr char kTableName[] = "input.tbl";

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

// A failure names the file it read: "input.msg:3: ...".
void CheckClear(const dizez::tool::Failure& failure, const char* fileName) {
  const std::string message = failure.what();
  if (message.rfind(fileName, 0) != 0) Fail("an error that does not name its file", message);
}

std::string Compile(const std::string& source) {
  return dizez::tool::CompileTableSource(source, kSourceName);
}

void CompileDumpCompile(const std::string& source) {
  std::string table;
  try {
    table = Compile(source);
  } catch (const dizez::tool::Failure& failure) {
    CheckClear(failure, kSourceName);
    return;
  }
  std::string dumped;
  try {
    dumped = dizez::tool::DumpTable(table, kTableName);
  } catch (const dizez::tool::Failure& failure) {
    Fail("a compiled table that the dump refuses", failure.what());
  }
  std::string again;
  try {
    again = Compile(dumped);
  } catch (const dizez::tool::Failure& failure) {
    Fail("a dump that does not compile", std::string(failure.what()) + "\n" + dumped);
  }
  if (again != table) Fail("compile, dump, compile is not a fixed point", dumped);
}

void DumpCompile(const std::string& bytes) {
  std::string dumped;
  try {
    dumped = dizez::tool::DumpTable(bytes, kTableName);
  } catch (const dizez::tool::Failure& failure) {
    CheckClear(failure, kTableName);
    return;
  }
  std::string table;
  try {
    table = Compile(dumped);
  } catch (const dizez::tool::Failure& failure) {
    Fail("a dump that does not compile", std::string(failure.what()) + "\n" + dumped);
  }
  if (table != bytes) Fail("a dump that compiles to other bytes", dumped);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  CompileDumpCompile(input);
  DumpCompile(input);
  return 0;
}
