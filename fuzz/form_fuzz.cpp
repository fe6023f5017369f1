// Fuzzes the form file reader: any bytes either fail with an error that
// names the file and line, or read as a form whose text reads back as the
// same form, and that saved over unchanged is the same bytes.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "form_file.h"
#include "tool_error.h"

namespace {

constexpr char kFormName[] = "input.frm";

[[noreturn]] void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "%s\n%s\n", what, detail.c_str());
  std::abort();
}

bool SameForm(const dizez::tool::FormFile& a, const dizez::tool::FormFile& b) {
  if (a.controls.size() != b.controls.size()) return false;
  for (size_t i = 0; i < a.controls.size(); ++i) {
    const auto& x = a.controls[i];
    const auto& y = b.controls[i];
    if (x.className != y.className || x.name != y.name) return false;
    if (x.properties.size() != y.properties.size()) return false;
    for (size_t j = 0; j < x.properties.size(); ++j) {
      if (x.properties[j].name != y.properties[j].name) return false;
      if (x.properties[j].value != y.properties[j].value) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  dizez::tool::FormFile form;
  try {
    form = dizez::tool::ParseForm(text, kFormName);
  } catch (const dizez::tool::Failure& failure) {
    const std::string message = failure.what();
    if (message.rfind(std::string(kFormName) + ":", 0) != 0) {
      Fail("an error that does not name its file and line", message);
    }
    return 0;
  }
  std::vector<dizez::tool::ControlToSave> unchanged;
  for (size_t i = 0; i < form.controls.size(); ++i) {
    unchanged.push_back(
        {static_cast<int>(i), form.controls[i].className, form.controls[i].name, {}});
  }
  if (dizez::tool::FormatFormOver(form, unchanged) != text) {
    Fail("a form saved over unchanged that is not the same bytes", text);
  }
  std::string saved;
  try {
    saved = dizez::tool::FormatForm(form);
  } catch (const dizez::tool::Failure&) {
    return 0;  // a value holding a line break, which a form file cannot keep
  }
  dizez::tool::FormFile again;
  try {
    again = dizez::tool::ParseForm(saved, kFormName);
  } catch (const dizez::tool::Failure& failure) {
    Fail("a saved form that does not read back", std::string(failure.what()) + "\n" + saved);
  }
  if (!SameForm(form, again)) Fail("a saved form that reads back otherwise", saved);
  return 0;
}
