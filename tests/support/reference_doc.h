// Reading the control's reference (docs/dizez-control.7.md) in tests: its
// sections and the tables in them, so that tests hold the reference to what
// the control and the tool do.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace dizez_test {

inline std::string TrimBlanks(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// The parts of text between separators, blanks trimmed.
inline std::vector<std::string> SplitTrimmed(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(TrimBlanks(part));
  return parts;
}

// The lines of the section "# TITLE" of the reference at path, up to the
// next section.
inline std::vector<std::string> ReferenceSection(const std::string& path,
                                                 const std::string& title) {
  std::ifstream in(path);
  std::vector<std::string> section;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# ", 0) == 0) {
      if (inside) break;
      inside = line == "# " + title;
      continue;
    }
    if (inside) section.push_back(line);
  }
  return section;
}

// The cells of the section's table number which (0: the first), row for
// row, without the header row and the separator.
inline std::vector<std::vector<std::string>> ReferenceTable(const std::string& path,
                                                            const std::string& title,
                                                            int which = 0) {
  std::vector<std::vector<std::string>> rows;
  bool header = true;
  int table = 0;
  for (const std::string& line : ReferenceSection(path, title)) {
    if (line.rfind("|", 0) != 0) {
      if (!header && table++ == which) break;
      header = true;
      rows.clear();
      continue;
    }
    if (header) {
      header = false;
      continue;
    }
    if (line.rfind("|--", 0) == 0 || line.rfind("| --", 0) == 0) continue;
    rows.push_back(SplitTrimmed(line.substr(1, line.size() - 2), '|'));
  }
  return rows;
}

// The properties a row of the property table names: "Left, Top",
// "UserLogTitle1 to 5", or one name.
inline std::vector<std::string> PropertiesOfRow(const std::string& cell) {
  const size_t to = cell.find(" to ");
  if (to == std::string::npos) return SplitTrimmed(cell, ',');
  const std::string base = cell.substr(0, to - 1);
  const int first = cell[to - 1] - '0';
  const int last = std::stoi(cell.substr(to + 4));
  std::vector<std::string> names;
  for (int i = first; i <= last; ++i) names.push_back(base + std::to_string(i));
  return names;
}

}  // namespace dizez_test
