// Draws a dialog template as text: a character grid laid out from dialog
// units, the frame with the caption in its title bar, and the items at their
// places. Used by the terminal and scripted faces.
#include <algorithm>
#include <string>
#include <vector>

#include "ui_parts.h"

namespace win::ui {
namespace {

constexpr int kUnitsPerColumn = 4;  // dialog units across one character
constexpr int kUnitsPerRow = 8;     // dialog units down one line
constexpr int kTitleRows = 3;       // top edge, title bar, edge under it
constexpr int kEdge = 1;            // the frame's width on each side
constexpr const char* kIconMark = "[*]";
constexpr const char* kBitmapMark = "[#]";
constexpr const char* kCloseMark = "[x]";

int Columns(int units) {
  return (units + kUnitsPerColumn / 2) / kUnitsPerColumn;
}
int Rows(int units) {
  return (units + kUnitsPerRow / 2) / kUnitsPerRow;
}

// A rectangle of the client area, in characters.
struct Cells {
  int left, top, right, bottom;  // right and bottom excluded
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

Cells CellsOf(const DialogItem& item) {
  Cells cells{Columns(item.x), Rows(item.y), Columns(item.x + item.cx), Rows(item.y + item.cy)};
  cells.right = std::max(cells.right, cells.left + 1);
  cells.bottom = std::max(cells.bottom, cells.top + 1);
  return cells;
}

class Canvas {
 public:
  Canvas(int width, int height)
      : rows_(height, std::string(width, ' ')), clip_{0, 0, width, height} {}

  // Drawing from now on stays inside cells.
  void Clip(const Cells& cells) { clip_ = cells; }
  void Put(int column, int row, char c) {
    if (row >= clip_.top && row < clip_.bottom && column >= clip_.left && column < clip_.right) {
      rows_[row][column] = c;
    }
  }
  // Writes text from column on, cut at limit (excluded).
  void Write(int column, int row, const std::string& text, int limit) {
    for (size_t i = 0; i < text.size() && column + static_cast<int>(i) < limit; ++i) {
      Put(column + static_cast<int>(i), row, text[i]);
    }
  }
  void Box(int left, int top, int right, int bottom) {  // right, bottom included
    for (int c = left; c <= right; ++c) Put(c, top, '-'), Put(c, bottom, '-');
    for (int r = top; r <= bottom; ++r) Put(left, r, '|'), Put(right, r, '|');
    Put(left, top, '+'), Put(right, top, '+'), Put(left, bottom, '+'), Put(right, bottom, '+');
  }
  std::string Text() const {
    std::string text;
    for (const std::string& row : rows_) text += row + '\n';
    return text;
  }

 private:
  std::vector<std::string> rows_;
  Cells clip_;
};

enum class Align { Left, Centre, Right };

// The words of text laid into the rectangle's lines, each line aligned as
// asked; a word longer than a line is cut.
void WriteText(Canvas& canvas, const Cells& cells, int offsetX, int offsetY,
               const std::string& text, Align align) {
  std::vector<std::string> lines(1);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    const std::string word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    std::string& line = lines.back();
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > cells.Width()) {
      if (static_cast<int>(lines.size()) == cells.Height()) break;
      lines.push_back(word);
    } else {
      line += (line.empty() ? "" : " ") + word;
    }
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    const int spare = std::max(0, cells.Width() - static_cast<int>(lines[i].size()));
    const int shift = align == Align::Centre ? spare / 2 : align == Align::Right ? spare : 0;
    const int column = offsetX + cells.left + shift;
    canvas.Write(column, offsetY + cells.top + static_cast<int>(i), lines[i],
                 offsetX + cells.right);
  }
}

void DrawItem(Canvas& canvas, const DialogItem& item, int offsetX, int offsetY) {
  const Cells cells = CellsOf(item);
  const std::string text = detail::PlainText(item.text);
  switch (item.kind) {
    case DialogItemKind::BlackFrame:
      // The edges lie on the cells where the frame begins and ends, so that
      // what the frame encloses in dialog units stays inside it here.
      canvas.Box(offsetX + cells.left, offsetY + cells.top, offsetX + cells.right,
                 offsetY + cells.bottom);
      break;
    case DialogItemKind::StaticLeft:
      WriteText(canvas, cells, offsetX, offsetY, text, Align::Left);
      break;
    case DialogItemKind::StaticCenter:
      WriteText(canvas, cells, offsetX, offsetY, text, Align::Centre);
      break;
    case DialogItemKind::StaticRight:
      WriteText(canvas, cells, offsetX, offsetY, text, Align::Right);
      break;
    case DialogItemKind::Icon:
    case DialogItemKind::Bitmap: {
      const char* mark = item.kind == DialogItemKind::Icon ? kIconMark : kBitmapMark;
      canvas.Write(offsetX + cells.left, offsetY + cells.top, mark,
                   offsetX + cells.left + static_cast<int>(std::char_traits<char>::length(mark)));
      break;
    }
    case DialogItemKind::DefPushButton:
    case DialogItemKind::PushButton: {
      const bool isDefault = item.kind == DialogItemKind::DefPushButton;
      const std::string face = (isDefault ? "[> " : "[ ") + text + (isDefault ? " <]" : " ]");
      const int spare = std::max(0, cells.Width() - static_cast<int>(face.size()));
      const int row = offsetY + cells.top + (cells.Height() - 1) / 2;
      canvas.Write(offsetX + cells.left + spare / 2, row, face,
                   offsetX + cells.left + std::max(cells.Width(), static_cast<int>(face.size())));
      break;
    }
  }
}

}  // namespace

std::string RenderDialog(const DialogTemplate& dialog) {
  const int clientWidth = std::max(1, Columns(dialog.cx));
  const int clientHeight = std::max(1, Rows(dialog.cy));
  const int width = clientWidth + 2 * kEdge;
  Canvas canvas(width, clientHeight + kTitleRows + kEdge);
  canvas.Box(0, 0, width - 1, clientHeight + kTitleRows);
  canvas.Box(0, 0, width - 1, kTitleRows - 1);
  int titleEnd = width - kEdge - 1;
  if (dialog.style & WS_SYSMENU) {
    titleEnd -= static_cast<int>(std::char_traits<char>::length(kCloseMark));
    canvas.Write(titleEnd + 1, 1, kCloseMark, width - kEdge);
  }
  canvas.Write(kEdge + 1, 1, dialog.caption ? dialog.caption : "", titleEnd);
  // Frames first, so that what lies on a frame's edge stays readable.
  const int offsetY = kTitleRows;
  canvas.Clip(Cells{kEdge, offsetY, kEdge + clientWidth, offsetY + clientHeight});
  for (size_t i = 0; i < dialog.itemCount; ++i) {
    if (dialog.items[i].kind == DialogItemKind::BlackFrame) {
      DrawItem(canvas, dialog.items[i], kEdge, offsetY);
    }
  }
  for (size_t i = 0; i < dialog.itemCount; ++i) {
    if (dialog.items[i].kind != DialogItemKind::BlackFrame) {
      DrawItem(canvas, dialog.items[i], kEdge, offsetY);
    }
  }
  return canvas.Text();
}

namespace detail {

bool IsPushButton(const DialogItem& item) {
  return item.kind == DialogItemKind::DefPushButton || item.kind == DialogItemKind::PushButton;
}

const DialogItem* DefaultPushButton(const DialogTemplate& dialog) {
  const DialogItem* first = nullptr;
  for (size_t i = 0; i < dialog.itemCount; ++i) {
    const DialogItem& item = dialog.items[i];
    if (item.kind == DialogItemKind::DefPushButton) return &item;
    if (!first && IsPushButton(item)) first = &item;
  }
  return first;
}

std::string PlainText(const char* text) {
  std::string plain;
  for (const char* c = text ? text : ""; *c; ++c) {
    if (*c == '&' && c[1] != '&') continue;
    if (*c == '&') ++c;
    plain.push_back(*c);
  }
  return plain;
}

}  // namespace detail
}  // namespace win::ui
