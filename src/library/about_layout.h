/* The About box's layout and the ids of the module's images: one list that
   both the library's own resource table (resources.cpp) and the resource
   script for the real desktop (RAZIZ100.rc) are made from, so that the two
   cannot drift apart. Plain preprocessor text: the resource compiler reads
   it too. Positions and sizes are in dialog units. */
#ifndef DIZEZ_LIBRARY_ABOUT_LAYOUT_H
#define DIZEZ_LIBRARY_ABOUT_LAYOUT_H

#define ABOUT_DIALOG_NAME "ABOUTDLG"
#define ABOUT_DIALOG_CAPTION "About VB Trapwise Custom Control"
#define ABOUT_DIALOG_FONT "MS Sans Serif"
#define ABOUT_DIALOG_POINT_SIZE 8
#define ABOUT_DIALOG_X 0
#define ABOUT_DIALOG_Y 0
#define ABOUT_DIALOG_CX 193
#define ABOUT_DIALOG_CY 117
/* A modal pop-up with caption and system menu. */
#define ABOUT_DIALOG_STYLE (DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU)

#define ABOUT_ICON_TOP_LEFT 102
#define ABOUT_ICON_MIDDLE 104
/* The toolbox image and the host's variants of it (8000 plus 1, 3 and 6):
   pressed, monochrome, low resolution. */
#define TOOLBOX_BITMAP 8000
#define TOOLBOX_BITMAP_PRESSED 8001
#define TOOLBOX_BITMAP_MONOCHROME 8003
#define TOOLBOX_BITMAP_LOW_RESOLUTION 8006

#define ABOUT_NO_ID (-1)
#define ABOUT_OK_ID 1

/* ITEM(kind, id, x, y, cx, cy, text, icon), in the dialog's order. The
   notice and the support line fit their 130 and 109 units at the font's
   four units a character. */
#define ABOUT_DIALOG_ITEMS(ITEM)                                                    \
  ITEM(DefPushButton, ABOUT_OK_ID, 75, 90, 50, 14, "OK", 0)                         \
  ITEM(StaticCenter, ABOUT_NO_ID, 31, 7, 149, 8, "VB Trapwise Custom Control", 0)   \
  ITEM(StaticLeft, ABOUT_NO_ID, 80, 15, 45, 8, "Version 1.0", 0)                    \
  ITEM(StaticLeft, ABOUT_NO_ID, 40, 30, 130, 8, "(c) 2026 the dizez developers", 0) \
  ITEM(StaticLeft, ABOUT_NO_ID, 50, 40, 109, 8, "Support: dizez README", 0)         \
  ITEM(Icon, ABOUT_NO_ID, 5, 2, 18, 20, "", ABOUT_ICON_TOP_LEFT)                    \
  ITEM(BlackFrame, ABOUT_NO_ID, 29, 3, 152, 77, "", 0)                              \
  ITEM(Icon, ABOUT_NO_ID, 90, 55, 18, 20, "", ABOUT_ICON_MIDDLE)

#endif
