// A dialog template for the tests, with one item of every kind: used by the
// dialog tests and the test module's resource table.
#pragma once

#include "win/desktop.h"
#include "win/testing.h"
#include "win/ui.h"

namespace wintest {

constexpr int kOkId = 1;
constexpr int kCancelId = 2;
constexpr int kIconId = 300;

inline constexpr win::DialogItem kTestItems[] = {
    {win::DialogItemKind::DefPushButton, kOkId, 8, 56, 32, 14, "OK", 0},
    {win::DialogItemKind::PushButton, kCancelId, 48, 56, 40, 14, "&Cancel", 0},
    {win::DialogItemKind::StaticCenter, -1, 4, 4, 112, 8, "Test Dialog", 0},
    {win::DialogItemKind::StaticLeft, -1, 24, 24, 72, 8, "Version 1.0", 0},
    {win::DialogItemKind::Icon, -1, 4, 24, 18, 20, nullptr, kIconId},
    {win::DialogItemKind::BlackFrame, -1, 0, 16, 120, 32, nullptr, 0},
};

inline constexpr win::DialogTemplate kTestDialog = {
    win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU | win::DS_MODALFRAME,
    0,
    0,
    120,
    80,
    "Testing",
    "MS Sans Serif",
    8,
    kTestItems,
    sizeof kTestItems / sizeof kTestItems[0]};

// The bytes of a (tiny) icon resource.
inline constexpr unsigned char kIconBytes[] = {0, 0, 1, 0, 1, 0};

inline constexpr win::Resource kTestResources[] = {
    {win::ResourceType::Dialog, "TESTDLG", 0, &kTestDialog, sizeof kTestDialog},
    {win::ResourceType::Icon, nullptr, kIconId, kIconBytes, sizeof kIconBytes},
    {win::ResourceType::Bitmap, nullptr, 8000, kIconBytes, sizeof kIconBytes},
};

inline constexpr win::ResourceTable kTestResourceTable = {
    kTestResources, sizeof kTestResources / sizeof kTestResources[0]};

}  // namespace wintest
