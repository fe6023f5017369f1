// The orders demo from other directories: the script and the form may be
// anywhere, the table must be in the current directory (the form names it
// relative to it), and without it the demo stops at once and says where to
// run it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tool_support.h"

namespace {

using namespace dizez_tool_test;

const std::string kExample = DIZEZ_ORDERS_EXAMPLE;
const std::string kAnswers = "retry,ok,yes,retry,retry,ignore,ok,retry,ok";

ToolRun RunDemo(const std::string& cwd) {
  return RunTool(
      {"run", "--form", kExample + "/orders.frm", "--answers", kAnswers, kExample + "/orders.lua"},
      cwd);
}

TEST(Demo, RunsFromAnyDirectoryThatHoldsTheTable) {
  TempDir dir;
  std::filesystem::copy_file(DIZEZ_ORDERS_TABLE, dir.Path("orders.tbl"));
  const ToolRun run = RunDemo(dir.Root());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("dizez: warning"), std::string::npos) << run.err;
  EXPECT_NE(ReadFile(dir.Path("orders.log")).find("The User Chose: RETRY"), std::string::npos);
  EXPECT_TRUE(FileExists(dir.Path("orders.csv")));
}

TEST(Demo, SaysWhichDirectoryItNeedsWhereThereIsNoTable) {
  TempDir dir;
  const ToolRun run = RunDemo(dir.Root());
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            "dizez: orders.tbl is not in the current directory: run the demo from the directory "
            "that holds it (build/examples/orders after make), or run make demo\n");
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ListDirectory(dir.Root()), std::vector<std::string>{});
}

}  // namespace
