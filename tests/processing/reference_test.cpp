// The control's reference (docs/dizez-control.7.md) against the control
// itself: the property table (type, default, design list, run-time access)
// row for row against the model, the events and their
// parameters, and the severity band table (icon, buttons, default button,
// ErrorResult for each button, no box) by raising errors at the lowest and
// highest level of every band.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pass_fixture.h"
#include "support/reference_doc.h"

namespace {

using dizez::PropertyType;
using processing_test::PassTest;
using processing_test::RecordingFace;

using dizez_test::PropertiesOfRow;
using dizez_test::SplitTrimmed;
using dizez_test::TrimBlanks;

std::vector<std::string> Section(const std::string& title) {
  return dizez_test::ReferenceSection(DIZEZ_CONTROL_REFERENCE, title);
}
std::vector<std::vector<std::string>> TableOf(const std::string& title, int which = 0) {
  return dizez_test::ReferenceTable(DIZEZ_CONTROL_REFERENCE, title, which);
}

const std::map<std::string, PropertyType> kTypes = {
    {"string", PropertyType::String}, {"integer", PropertyType::Short},
    {"long", PropertyType::Long},     {"boolean", PropertyType::Bool},
    {"enum", PropertyType::Enum},
};

// The description of a property row ("**NAME**" and the lines after it, up
// to a blank line), on one line.
std::string DescriptionOf(const std::string& row) {
  std::string description;
  bool inside = false;
  for (const std::string& line : Section("PROPERTIES")) {
    if (line == "**" + row + "**") {
      inside = true;
    } else if (inside && line.empty()) {
      break;
    } else if (inside) {
      description += TrimBlanks(line) + " ";
    }
  }
  return description;
}

// The value a default cell gives: a quoted text (what follows it explains
// it), true or false, a number, or a bare word for a string.
bool ExpectedDefault(const std::string& cell, PropertyType type, dizez::Value* value) {
  if (cell.size() >= 2 && cell.front() == '"') {
    *value = cell.substr(1, cell.find('"', 1) - 1);
  } else if (type == PropertyType::Bool) {
    *value = cell == "true";
  } else if (type == PropertyType::String) {
    if (cell.find(' ') != std::string::npos) return false;  // a description
    *value = cell;
  } else {
    *value = int64_t{std::stoll(cell)};
  }
  return true;
}

class Reference : public PassTest {};

// Defaults are those of a control placed at design time.
class PropertyReference : public dizez_test::ControlTest {
 protected:
  PropertyReference() : ControlTest(dizez::Mode::Design) {}
};

// The Saved column is checked against a saved form by the tool's tests.
TEST_F(PropertyReference, ThePropertyTableIsTheModels) {
  const auto rows = TableOf("PROPERTIES");
  ASSERT_FALSE(rows.empty());
  std::map<std::string, int> described;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 6u) << row[0];
    for (const std::string& name : PropertiesOfRow(row[0])) {
      SCOPED_TRACE(name);
      ++described[name];
      const dizez::PropertyInfo info = ctl().Property(name);
      ASSERT_EQ(kTypes.count(row[1]), 1u) << row[1];
      EXPECT_EQ(info.type, kTypes.at(row[1]));
      dizez::Value value;
      std::string cell = row[2];
      if (cell == "see below") {
        // "... its default, "TEXT", ..."
        const std::string description = DescriptionOf(row[0]);
        const size_t quote = description.find("its default, \"");
        ASSERT_NE(quote, std::string::npos) << description;
        cell = description.substr(quote + 13);
      }
      if (ExpectedDefault(cell, info.type, &value)) {
        EXPECT_EQ(form().GetSavedProperty(ctl(), name), value) << cell;
      }
      EXPECT_EQ(info.inDesignList, row[3] == "yes") << row[3];
      const std::string access = std::string(info.runtimeReadable ? "R" : "") +
                                 (info.runtimeReadable && info.runtimeWritable ? " " : "") +
                                 (info.runtimeWritable ? "W" : "");
      EXPECT_EQ(access.empty() ? "-" : access, row[4]);
    }
  }
  for (const dizez::PropertyInfo& info : ctl().Properties()) {
    EXPECT_EQ(described[info.name], 1) << info.name << " is described once";
  }
  EXPECT_EQ(described.size(), ctl().Properties().size());
}

TEST_F(Reference, TheEventsAndTheirParametersAreTheModels) {
  std::vector<std::string> described;
  for (const std::string& line : Section("EVENTS")) {
    if (line.rfind("**", 0) != 0) continue;
    const size_t open = line.find("**(");
    ASSERT_NE(open, std::string::npos) << line;
    std::string signature = line.substr(2, open - 2) + "(";
    std::string parameters = line.substr(open + 3, line.find(')') - open - 3);
    for (const std::string& parameter : SplitTrimmed(parameters, ',')) {
      if (parameter.empty()) continue;
      signature +=
          (signature.back() == '(' ? "" : ", ") + parameter.substr(1, parameter.size() - 2);
    }
    described.push_back(signature + ")");
  }
  // The reference gives them in the order they fire.
  std::sort(described.begin(), described.end());
  std::vector<std::string> declared;
  for (const dizez::EventInfo& event : ctl().Events()) {
    std::string signature = event.name + "(";
    for (const dizez::EventParameter& parameter : event.parameters) {
      signature += (signature.back() == '(' ? "" : ", ") + parameter.name;
    }
    declared.push_back(signature + ")");
  }
  std::sort(declared.begin(), declared.end());
  EXPECT_EQ(described, declared);
}

// Each action as a handler of ErrorTrap leaves it, at a level that shows a
// box and logs: whether the box is shown and the entry written.
TEST_F(Reference, TheActionsAreWhatThePassDoes) {
  const auto rows = TableOf("ACTIONS");
  ASSERT_EQ(rows.size(), 4u);
  UseTable({{1, 25, "text"}});
  LogTo(0);
  for (const auto& row : rows) {
    SCOPED_TRACE(row[1]);
    ASSERT_EQ(row.size(), 4u);
    const int64_t action = std::stoll(row[0]);
    OnTrap([action](dizez::Control&, dizez::EventArgs& e) { e.SetInteger("ErrorAction", action); });
    const std::string before = Log();
    RecordingFace& face = Script({win::IDRETRY});
    Raise(1);
    EXPECT_EQ(face.boxes.size(), row[2] == "by level" ? 1u : 0u) << row[2];
    const std::string entry = Log().substr(before.size());
    if (row[3].rfind("none", 0) == 0) {
      EXPECT_EQ(entry, "");
    } else {
      EXPECT_NE(entry.find("Message Number: 1"), std::string::npos) << entry;
      const bool logOnly = row[3].find("log-only") != std::string::npos;
      EXPECT_EQ(entry.find("The User Chose: RETRY") != std::string::npos, !logOnly) << entry;
      EXPECT_EQ(entry.find("This is an Application Log Message only") != std::string::npos, logOnly)
          << entry;
    }
    if (row[3].find("*ErrorResult* stays 0") != std::string::npos) {
      EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), 0);
    }
  }
}

// A band row's levels: its lowest and its highest.
std::vector<int16_t> LevelsOfRow(const std::string& cell) {
  if (cell == "below 0") return {INT16_MIN, -1};
  if (cell.find(" up") != std::string::npos) {
    return {static_cast<int16_t>(std::stoi(cell)), INT16_MAX};
  }
  const size_t to = cell.find(" to ");
  if (to == std::string::npos) return {static_cast<int16_t>(std::stoi(cell))};
  return {static_cast<int16_t>(std::stoi(cell)),
          static_cast<int16_t>(std::stoi(cell.substr(to + 4)))};
}

int AnswerNamed(const std::string& name) {
  for (int answer = win::IDOK; answer <= win::IDNO; ++answer) {
    if (name == win::ui::ButtonName(answer)) return answer;
  }
  ADD_FAILURE() << "no button " << name;
  return 0;
}

std::string ButtonsShown(const win::ui::MessageBoxRequest& box) {
  std::string shown;
  for (const int button : win::ui::ButtonsOf(box.style)) {
    shown += (shown.empty() ? "" : ", ") + std::string(win::ui::ButtonName(button));
  }
  return shown + " (" + win::ui::ButtonName(win::ui::DefaultButtonOf(box.style)) + ")";
}

// A text with each CR LF as "/" and any other run of blanks and line
// breaks as one blank, none beside a "/": the reference writes the
// literals' line breaks as " / " and breaks its own lines anywhere.
std::string Flowed(const std::string& text) {
  std::string flowed;
  bool blank = false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "\r\n") == 0) {
      flowed += '/';
      blank = false;
      ++i;
    } else if (text[i] == ' ' || text[i] == '\n') {
      blank = true;
    } else {
      if (blank && !flowed.empty() && flowed.back() != '/') flowed += ' ';
      blank = false;
      flowed += text[i];
    }
  }
  return flowed;
}

// The closing literals by name: the section's items
// - NAME: "LINE / LINE ..." (over one or more lines).
std::map<std::string, std::string> Literals() {
  std::string items;
  for (const std::string& line : Section("SEVERITY BANDS")) items += line + "\n";
  std::map<std::string, std::string> literals;
  for (size_t item = items.find("\n- "); item != std::string::npos;
       item = items.find("\n- ", item + 1)) {
    const size_t colon = items.find(": \"", item);
    const size_t end = items.find("\"\n", colon + 3);
    if (colon == std::string::npos || end == std::string::npos) break;
    std::string text = items.substr(colon + 3, end - colon - 3);
    for (size_t slash; (slash = text.find(" / ")) != std::string::npos;) {
      text.replace(slash, 3, "\r\n");
    }
    for (size_t escape; (escape = text.find("\\*")) != std::string::npos;) text.erase(escape, 1);
    literals[items.substr(item + 3, colon - item - 3)] = Flowed(text);
  }
  return literals;
}

TEST_F(Reference, TheSeverityBandsAreWhatEachLevelShowsAndCodes) {
  const auto rows = TableOf("SEVERITY BANDS");
  ASSERT_FALSE(rows.empty());
  const std::map<std::string, std::string> literals = Literals();
  ASSERT_EQ(literals.size(), 5u);
  // The second table: the literal of each level.
  std::vector<std::pair<std::vector<int16_t>, std::string>> literalOfLevels;
  for (const auto& row : TableOf("SEVERITY BANDS", 1)) {
    ASSERT_EQ(row.size(), 2u);
    ASSERT_EQ(literals.count(row[1]), 1u) << row[1];
    literalOfLevels.push_back({LevelsOfRow(row[0]), row[1]});
  }
  const auto literalOf = [&](int16_t level) {
    for (const auto& [levels, literal] : literalOfLevels) {
      if (level >= levels.front() && level <= levels.back()) return literals.at(literal);
    }
    ADD_FAILURE() << "no literal for level " << level;
    return std::string();
  };
  ctl().Set("MessageLiteral", true);
  OnTrap(nullptr);
  std::vector<dizez_test::TableRow> messages;
  for (const auto& row : rows) {
    for (const int16_t level : LevelsOfRow(row[0])) {
      messages.push_back({static_cast<int16_t>(messages.size() + 1), level, "text"});
    }
  }
  UseTable(messages);
  int16_t number = 0;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 4u) << row[0];
    for (const int16_t level : LevelsOfRow(row[0])) {
      SCOPED_TRACE("level " + std::to_string(level));
      ++number;
      // The composed text ErrorTrap receives ends in the literal, one
      // blank line below the message.
      const auto endsInTheLiteral = [&] {
        ASSERT_FALSE(traps.empty());
        const std::string& message = traps.back().message;
        EXPECT_EQ(message.rfind("text\r\n\r\n", 0), 0u) << message;
        EXPECT_EQ(Flowed(message.substr(8)), literalOf(level)) << message;
      };
      if (row[1] == "no box") {
        RecordingFace& face = Script({});
        Raise(number);
        EXPECT_TRUE(face.boxes.empty());
        EXPECT_TRUE(face.beeps.empty());
        endsInTheLiteral();
        const int64_t result = row[3] == "the level" ? level : std::stoll(row[3]);
        EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), result);
        continue;
      }
      // "Abort, Retry, Ignore (Ignore)"; "13, 14, 15" or "OK 21".
      const std::string buttons = row[2].substr(0, row[2].find(" ("));
      std::string results = row[3];
      if (results.rfind("OK ", 0) == 0) results = results.substr(3);
      const std::vector<std::string> names = SplitTrimmed(buttons, ',');
      const std::vector<std::string> codes = SplitTrimmed(results, ',');
      ASSERT_EQ(names.size(), codes.size()) << row[2] << " / " << row[3];
      for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        RecordingFace& face = Script({AnswerNamed(names[i])});
        Raise(number);
        ASSERT_EQ(face.boxes.size(), 1u);
        EXPECT_EQ(face.beeps.size(), 1u);  // every box that is shown beeps first
        endsInTheLiteral();
        EXPECT_EQ(win::ui::IconName(face.boxes[0].style), row[1]);
        EXPECT_EQ(ButtonsShown(face.boxes[0]), row[2]);
        EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), std::stoll(codes[i]));
      }
      // A box that cannot be shown (answer 0) codes as the level's tens
      // digit alone.
      Script({});
      Raise(number);
      const int digit = level % 10;
      EXPECT_EQ(std::get<int64_t>(ctl().Get("ErrorResult")), digit >= 1 && digit <= 5 ? 10 : 20);
    }
  }
}

}  // namespace
