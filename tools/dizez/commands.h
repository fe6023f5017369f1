// The tool's sub-commands, each with the options its command line gives.
// Each returns the exit status, or throws Failure (exit 1) or UsageError
// (exit 2).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dizez/host.h"

namespace dizez::tool {

struct RunOptions {
  std::string form;     // "" for none
  std::string answers;  // the --answers list, unparsed
  bool design = false;
  bool quiet = false;               // no warnings
  std::string face;                 // the --face option, "" when not given
  std::vector<std::string> script;  // the script, then its arguments
};
int RunScript(const RunOptions& options);

struct PropertiesOptions {
  std::string form;
  std::string control;
  std::vector<std::string> sets;  // NAME=VALUE
  std::string save;
};
int ListProperties(const PropertiesOptions& options);

struct AboutOptions {
  std::string face;
};
int ShowAbout(const AboutOptions& options);

// `dizez design [FORM]`: the design-time window (design_command.cpp).
struct DesignOptions {
  std::string form;  // "" for a new form
  std::string face;  // the face of the boxes and dialogs it opens
};
int DesignForm(const DesignOptions& options);

int CompileTable(const std::string& source, const std::string& output);
int DumpTableFile(const std::string& table);
int CheckTableFile(const std::string& table);

// The control library that the commands load, and the class they place.
constexpr char kControlModule[] = "RAZIZ100";
constexpr char kControlClass[] = "DIzez";
constexpr char kFormName[] = "Form1";

// Loads the control library: next to the tool, else where the tool's
// installation keeps its modules. Throws Failure.
std::shared_ptr<Library> LoadControlLibrary();

}  // namespace dizez::tool
