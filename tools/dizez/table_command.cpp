// `dizez table compile | dump | check`: their command line and the file side
// of the table tools.
#include <cstdio>
#include <filesystem>

#include "command_line.h"
#include "commands.h"
#include "files.h"
#include "table/record.h"
#include "table_tools.h"
#include "tool_command.h"
#include "tool_error.h"

namespace dizez::tool {

// Connects the table subcommands to the files they work on. TableCommand registers them with the
// parser, which fills its path members, and Run then calls the function for the subcommand that
// was parsed. Compiling goes from a source file through memory to an output file, while dump and
// check both read through ReadTableFile, so the same size limit holds for them, and print to
// standard output.
int CompileTable(const std::string& source, const std::string& output) {
  std::error_code error;
  // Compares the files themselves, not the spelling of their paths, so a link to the source is
  // caught too. An output that does not exist yet gives false here rather than an exception.
  if (std::filesystem::equivalent(source, output, error)) {
    throw Failure("-o " + Shortened(output) +
                  " is the source itself; the table would replace it (give another -o)");
  }
  // The whole table is built before anything is written, so a source that cannot be read or
  // compiled leaves an existing output as it was.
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
  // One finding is enough for the failure status: a valid table whose records are numbered 5 then
  // 3 is still reported in full, but exits with kExitFailure.
  return report.findings.empty() ? kExitOk : kExitFailure;
}

namespace {

class TableCommand : public ToolCommand {
 public:
  // The options are bound to this object's members, so it must stay at the same address until
  // parsing is done. The app owns the subcommands; the pointers kept here only refer to them.
  TableCommand(CLI::App& app, UsageFormatter& usage) {
    table_ = app.add_subcommand("table", "Message table tools");
    table_->require_subcommand(1);
    usage.SetUsage(table_, "dizez table compile|dump|check ...");
    compile_ = table_->add_subcommand("compile", "Compile a table source into a table file");
    compile_->add_option("SOURCE", source_, "The table source")->required()->type_name("");
    compile_->add_option("-o,--output", output_, "The table file to write")
        ->required()
        ->type_name("TABLE");
    usage.SetUsage(compile_, "dizez table compile SOURCE -o TABLE");
    dump_ = table_->add_subcommand("dump", "Print the source of a table file");
    dump_->add_option("TABLE", tableFile_, "The table file")->required()->type_name("");
    usage.SetUsage(dump_, "dizez table dump TABLE");
    check_ = table_->add_subcommand("check", "Check a table file for unreachable records");
    // Shares tableFile_ with dump, which works because require_subcommand(1) lets just one of them
    // be given.
    check_->add_option("TABLE", tableFile_, "The table file")->required()->type_name("");
    usage.SetUsage(check_, "dizez table check TABLE");
  }

  bool Chosen() const override { return table_->parsed(); }

  int Run(const ParsedLine&) override {
    if (compile_->parsed()) return CompileTable(source_, output_);
    if (dump_->parsed()) return DumpTableFile(tableFile_);
    // Exactly one subcommand is required, so what is neither compile nor dump is check. A new
    // subcommand needs its own test above.
    return CheckTableFile(tableFile_);
  }

 private:
  CLI::App* table_;
  CLI::App* compile_;
  CLI::App* dump_;
  CLI::App* check_;
  std::string source_;
  std::string output_;
  std::string tableFile_;
};

}  // namespace

std::unique_ptr<ToolCommand> TableCommandLine(CLI::App& app, UsageFormatter& usage) {
  return std::make_unique<TableCommand>(app, usage);
}

}  // namespace dizez::tool
