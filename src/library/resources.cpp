// The module's resources as the desktop finds them: the "ABOUTDLG" dialog
// template, the About box icons and the toolbox bitmaps; and the module's
// description for the loader.
#include "control/control.h"
#include "library/about_layout.h"
#include "library/images.h"
#include "library/library.h"
#include "win/desktop.h"

namespace {

// A text of the layout, or none for an empty one (icons, frames).
constexpr const char* TextOrNone(const char* text) {
  return text[0] != '\0' ? text : nullptr;
}

#define ABOUT_ITEM(kind, id, x, y, cx, cy, text, icon) \
  {DialogItemKind::kind, id, x, y, cx, cy, TextOrNone(text), icon},
constexpr DialogItem kAboutItems[] = {ABOUT_DIALOG_ITEMS(ABOUT_ITEM)};
#undef ABOUT_ITEM

constexpr DialogTemplate kAboutDialog{
    ABOUT_DIALOG_STYLE, ABOUT_DIALOG_X,
    ABOUT_DIALOG_Y,     ABOUT_DIALOG_CX,
    ABOUT_DIALOG_CY,    ABOUT_DIALOG_CAPTION,
    ABOUT_DIALOG_FONT,  ABOUT_DIALOG_POINT_SIZE,
    kAboutItems,        sizeof kAboutItems / sizeof kAboutItems[0],
};

constexpr int kIconTopLeft = ABOUT_ICON_TOP_LEFT;
constexpr int kIconMiddle = ABOUT_ICON_MIDDLE;
constexpr int kToolboxBitmap = TOOLBOX_BITMAP;
constexpr int kToolboxPressed = TOOLBOX_BITMAP_PRESSED;
constexpr int kToolboxMonochrome = TOOLBOX_BITMAP_MONOCHROME;
constexpr int kToolboxLowResolution = TOOLBOX_BITMAP_LOW_RESOLUTION;

// The image sizes are constants of another file, ready before any code runs.
const Resource kResources[] = {
    {ResourceType::Dialog, kAboutDialogName, 0, &kAboutDialog, sizeof kAboutDialog},
    {ResourceType::Icon, nullptr, kIconTopLeft, kIcon102, kIcon102Size},
    {ResourceType::Icon, nullptr, kIconMiddle, kIcon104, kIcon104Size},
    {ResourceType::Bitmap, nullptr, kToolboxBitmap, kBitmap8000, kBitmap8000Size},
    {ResourceType::Bitmap, nullptr, kToolboxPressed, kBitmap8001, kBitmap8001Size},
    {ResourceType::Bitmap, nullptr, kToolboxMonochrome, kBitmap8003, kBitmap8003Size},
    {ResourceType::Bitmap, nullptr, kToolboxLowResolution, kBitmap8006, kBitmap8006Size},
};

}  // namespace

const ResourceTable kLibraryResources{kResources, sizeof kResources / sizeof kResources[0]};

extern "C" {

const ResourceTable* DesktopModuleResources() {
  return &kLibraryResources;
}

const char* DesktopModuleDescription() {
  return kModuleDescription;
}

}  // extern "C"
