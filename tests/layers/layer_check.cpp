/*
 * Checks the quoted includes of a source tree against a map that gives, for each folder under src
 * (a room), the rooms it may use. ParseRules fills that map from text, FindCircle searches it for
 * rooms that use each other in a ring, and CheckIncludes walks the tree and returns one line for
 * each breach. CheckIncludes does not look for circles itself, so a caller wanting both checks
 * makes both calls. Sources are read as plain text without preprocessing, so an include inside a
 * false #if counts too.
 */
#include "layer_check.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace layers {
namespace {

// With kDesktopApi, the only header a room may include from a folder that is neither itself nor
// another room.
constexpr char kHostContract[] = "host/vbapi.h";
constexpr char kDesktopApi[] = "win/desktop.h";
// Headers of test hooks, in whichever folder: only that folder's own
// files and tests may include them. A hook header is named one of these, or
// says so in its opening comment with kTestHookSentence.
constexpr const char* kTestHookFiles[] = {"testing.h", "diagnostics.h"};
// Keep this in lower case with single blanks: it is searched for in text that OpeningComment has
// brought to that form.
constexpr char kTestHookSentence[] = "production code never includes this header";
// Where the include paths of the tree lead.
constexpr const char* kIncludeRoots[] = {"src", "platform", "include", "logreader", "tools"};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) {
    // Dropping empty parts lets rules have blank lines and a trailing ';'.
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

// The quoted includes of a file, in order.
std::vector<std::string> QuotedIncludes(const fs::path& file) {
  std::vector<std::string> includes;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, 8, "#include") != 0) continue;
    const size_t open = line.find('"', start);
    const size_t close = open == std::string::npos ? open : line.find('"', open + 1);
    // An angle-bracket include has no quotes, which leaves close at npos and skips it. For
    // #include "table/table.h", open is 9 and close is 23, giving the 13 characters between.
    if (close != std::string::npos) includes.push_back(line.substr(open + 1, close - open - 1));
  }
  return includes;
}

// The folder an include names first ("table" of "table/table.h"); "" for a
// file beside the includer.
std::string FirstFolder(const std::string& include) {
  const size_t slash = include.find('/');
  return slash == std::string::npos ? "" : include.substr(0, slash);
}

// The opening comment of a file, its lines joined by single blanks, in
// lower case.
std::string OpeningComment(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::string text;
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    // A blank line ends the comment as well, so the hook sentence must stand in the first unbroken
    // run of // lines.
    if (start == std::string::npos || line.compare(start, 2, "//") != 0) break;
    std::istringstream words(line.substr(start + 2));
    std::string word;
    while (words >> word) {
      for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      text += word + ' ';
    }
  }
  return text;
}

// Whether the header an include names, wherever the include paths find it
// under root, declares itself a test hook.
bool DeclaresItselfATestHook(const fs::path& root, const std::string& include) {
  for (const char* top : kIncludeRoots) {
    const fs::path header = root / top / include;
    if (fs::is_regular_file(header)) {
      // The first root that holds the header decides; later roots are not searched.
      return OpeningComment(header).find(kTestHookSentence) != std::string::npos;
    }
  }
  return false;
}

bool IsTestHook(const fs::path& root, const std::string& include, const std::string& ownFolder) {
  const std::string folder = FirstFolder(include);
  // An empty ownFolder exempts no folder, since an include without a folder has already been
  // answered by the first test.
  if (folder.empty() || folder == ownFolder) return false;
  const std::string file = include.substr(folder.size() + 1);
  return std::find(std::begin(kTestHookFiles), std::end(kTestHookFiles), file) !=
             std::end(kTestHookFiles) ||
         DeclaresItselfATestHook(root, include);
}

bool IsSource(const fs::path& path) {
  const std::string extension = path.extension().string();
  return extension == ".h" || extension == ".cpp";
}

// Every source file under root/top, as paths relative to root, sorted.
std::vector<fs::path> SourcesUnder(const fs::path& root, const std::string& top) {
  std::vector<fs::path> files;
  if (!fs::is_directory(root / top)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
    if (entry.is_regular_file() && IsSource(entry.path())) {
      files.push_back(fs::relative(entry.path(), root));
    }
  }
  // Directory iteration has no fixed order; sorting makes the reports come out the same on each
  // run.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

// Reads one rule per line: "table:record;log" lets table use record and log, and "log:" makes log
// a room that may use no other. Blanks are kept as part of a name, and a repeated room replaces
// its earlier rule. On failure, rules still holds the lines read before the bad one.
bool ParseRules(const std::string& text, Rules* rules, std::string* error) {
  rules->clear();
  for (const std::string& line : Split(text, '\n')) {
    const size_t colon = line.find(':');
    if (colon == 0 || colon == std::string::npos) {
      *error = "not a rule: \"" + line + "\"";
      return false;
    }
    (*rules)[line.substr(0, colon)] = Split(line.substr(colon + 1), ';');
  }
  return true;
}

// Searches depth first and returns the circle with its first room repeated at the end, or nothing.
// If a uses b, b uses c and c uses b, the path is a, b, c when b turns up again, and the result is
// b, c, b.
std::vector<std::string> FindCircle(const Rules& rules) {
  enum class Mark { None, OnPath, Done };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::vector<std::string> circle;
  std::function<bool(const std::string&)> visit = [&](const std::string& room) {
    if (marks[room] == Mark::Done) return false;
    if (marks[room] == Mark::OnPath) {
      circle.assign(std::find(path.begin(), path.end(), room), path.end());
      circle.push_back(room);
      return true;
    }
    marks[room] = Mark::OnPath;
    path.push_back(room);
    const auto found = rules.find(room);
    // A room that is used but has no rule of its own counts as using nothing.
    if (found != rules.end()) {
      for (const std::string& lower : found->second) {
        if (visit(lower)) return true;
      }
    }
    // Nothing below this room leads to a circle, so Done spares later visits the same search.
    path.pop_back();
    marks[room] = Mark::Done;
    return false;
  };
  for (const auto& [room, uses] : rules) {
    if (visit(room)) return circle;
  }
  return {};
}

std::vector<std::string> CheckIncludes(const std::string& rootPath, const Rules& rules) {
  const fs::path root(rootPath);
  std::vector<std::string> broken;
  const auto report = [&](const fs::path& file, const std::string& include,
                          const std::string& reason) {
    broken.push_back(file.generic_string() + ": " + include + ": " + reason);
  };

  for (const fs::path& file : SourcesUnder(root, "src")) {
    // The second part of the path: "table" for src/table/table.cpp.
    const std::string room = (++file.begin())->string();
    const auto rule = rules.find(room);
    if (rule == rules.end()) {
      report(file, "", "src/" + room + " is not a room of the layers");
      continue;
    }
    for (const std::string& include : QuotedIncludes(root / file)) {
      const std::string folder = FirstFolder(include);
      if (folder.empty() || folder == room) continue;
      // Tested before the rules, so permission to use a room does not extend to its test hooks.
      if (IsTestHook(root, include, room)) {
        report(file, include, "production code includes a test hook");
      } else if (rules.count(folder) != 0) {
        const auto& uses = rule->second;
        // Only the room's own list counts. If table may use record and record may use log, table
        // still needs log in its own list.
        if (std::find(uses.begin(), uses.end(), folder) == uses.end()) {
          report(file, include, "room " + room + " may not use room " + folder);
        }
      } else if (include != kHostContract && include != kDesktopApi) {
        report(file, include, "the control reaches past its host contract and desktop API");
      }
    }
  }

  for (const fs::path& file : SourcesUnder(root, "platform")) {
    const std::string standIn = (++file.begin())->string();
    const bool desktop = standIn == "win";
    for (const std::string& include : QuotedIncludes(root / file)) {
      const std::string folder = FirstFolder(include);
      // An include without a folder passes these tests, because ParseRules accepts no room with an
      // empty name.
      if (rules.count(folder) != 0) {
        report(file, include, "a stand-in reaches into the control");
      } else if (desktop && (folder == "vbhost" || folder == "host" || folder == "dizez")) {
        report(file, include, "the desktop reaches into the host above it");
      } else if (IsTestHook(root, include, standIn)) {
        report(file, include, "production code includes a test hook");
      }
    }
  }

  // The programs and libraries over the host and the control.
  for (const char* top : {"tools", "logreader", "examples"}) {
    for (const fs::path& file : SourcesUnder(root, top)) {
      for (const std::string& include : QuotedIncludes(root / file)) {
        // With no own folder given, a hook named through its folder is reported even when it lies
        // beside the includer.
        if (IsTestHook(root, include, "")) {
          report(file, include, "production code includes a test hook");
        }
      }
    }
  }
  return broken;
}

}  // namespace layers
