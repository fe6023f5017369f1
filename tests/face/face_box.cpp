// One message box as a window, for the screenshots and for trying a style
// by hand: face_box STYLE CAPTION TEXT shows the box of that style (the
// desktop's MB_ flags as a number, 0x hex allowed; "\n" in TEXT is a line
// break) on the display and prints the answer's code. Like the tool, it
// reaches the window face only through the platform library.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "win/desktop.h"
#include "win/window_face.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: face_box STYLE CAPTION TEXT\n");
    return 2;
  }
  const auto style = static_cast<win::UINT>(std::strtoul(argv[1], nullptr, 0));
  std::string text;
  for (const char* c = argv[3]; *c != '\0'; ++c) {
    if (c[0] == '\\' && c[1] == 'n') {
      text += "\r\n";
      ++c;
    } else {
      text += *c;
    }
  }
  std::string why;
  std::shared_ptr<win::ui::WindowFace> face = win::ui::StartWindowFace(&why);
  if (!face) {
    std::fprintf(stderr, "face_box: the window face cannot start: %s\n", why.c_str());
    return 1;
  }
  win::ui::SetFace(face);
  const int answer = win::MessageBox(0, text.c_str(), *argv[2] ? argv[2] : nullptr, style);
  std::printf("%d\n", answer);
  win::ui::SetFace(nullptr);
  return 0;
}
