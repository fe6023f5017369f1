// The module's resources as the desktop finds them: the "ABOUTDLG" dialog
// template, the About box icons and the toolbox bitmaps; and the module's
// description for the loader.
#include "control/control.h"
#include "library/images.h"
#include "library/library.h"
#include "win/desktop.h"

namespace {

constexpr int kNoId = -1;
constexpr int kIconTopLeft = 102;
constexpr int kIconMiddle = 104;

constexpr DialogItem kAboutItems[] = {
    {DialogItemKind::DefPushButton, IDOK, 75, 90, 50, 14, "OK", 0},
    {DialogItemKind::StaticCenter, kNoId, 31, 7, 149, 8, "VB Trapwise Custom Control", 0},
    {DialogItemKind::StaticLeft, kNoId, 80, 15, 45, 8, "Version 1.0", 0},
    // The notice and the support line fit their 130 and 109 units at the
    // font's four units a character.
    {DialogItemKind::StaticLeft, kNoId, 40, 30, 130, 8, "(c) 2026 the dizez developers", 0},
    {DialogItemKind::StaticLeft, kNoId, 50, 40, 109, 8, "Support: dizez README", 0},
    {DialogItemKind::Icon, kNoId, 5, 2, 18, 20, nullptr, kIconTopLeft},
    {DialogItemKind::BlackFrame, kNoId, 29, 3, 152, 77, nullptr, 0},
    {DialogItemKind::Icon, kNoId, 90, 55, 18, 20, nullptr, kIconMiddle},
};

// A modal pop-up with caption and system menu, in dialog units.
constexpr DialogTemplate kAboutDialog{
    DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU,
    0,
    0,
    193,
    117,
    "About VB Trapwise Custom Control",
    "MS Sans Serif",
    8,
    kAboutItems,
    sizeof kAboutItems / sizeof kAboutItems[0],
};

constexpr int kToolboxBitmap = 8000;
// The host's variants of the toolbox image: pressed, monochrome, low resolution.
constexpr int kToolboxPressed = kToolboxBitmap + 1;
constexpr int kToolboxMonochrome = kToolboxBitmap + 3;
constexpr int kToolboxLowResolution = kToolboxBitmap + 6;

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
