// A dialog's layout in dialog units: the form in which our own desktop keeps
// a module's dialog templates, and in which every user-interface face, on
// either desktop, draws a dialog as text. The real desktop keeps its
// templates as compiled resources, and its faces read a shown dialog back
// into this form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace win {

enum class DialogItemKind {
  DefPushButton,
  PushButton,
  StaticLeft,
  StaticCenter,
  StaticRight,
  Icon,
  Bitmap,
  BlackFrame
};

struct DialogItem {
  DialogItemKind kind;
  int id;              // -1 for none
  short x, y, cx, cy;  // dialog units
  const char* text;    // null for none
  int iconId;          // image resource of an Icon or Bitmap item, else 0
};

struct DialogTemplate {
  uint32_t style;  // the desktop's window and dialog styles
  short x, y, cx, cy;
  const char* caption;
  const char* fontName;
  int pointSize;
  const DialogItem* items;
  size_t itemCount;
};

}  // namespace win

using win::DialogItem;
using win::DialogItemKind;
using win::DialogTemplate;
