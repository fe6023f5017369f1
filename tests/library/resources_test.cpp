// The library's resources as the desktop finds them: the About dialog's
// layout, and each icon and toolbox bitmap read back from its file bytes.
#include <cstring>
#include <string>

#include "../control/errctl_fixture.h"

namespace {

using dizez_test::ControlLibrary;
using win::DialogItemKind;
using win::ResourceType;

// Reads the library's resources through FindResource and checks them field by field. Icons and
// bitmaps are raw file bytes: U16, U32 and I32 put little-endian values together byte by byte, so
// neither alignment nor the machine's byte order matters. Both kinds pass through ReadDib once
// their own leading headers are skipped, and Stride gives the pixel size to expect. The dialog is
// not bytes but a DialogTemplate, read directly as a structure.
uint16_t U16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t U32(const unsigned char* p) {
  // The low word comes first: bytes 28 00 00 00 in hexadecimal give 40. The high word is widened
  // before the shift, since as a promoted int a value of 0x8000 or more would overflow.
  return U16(p) | (static_cast<uint32_t>(U16(p + 2)) << 16);
}
int32_t I32(const unsigned char* p) {
  // Width and height are signed in the header; a negative height, which marks rows stored from the
  // top down, would therefore show up as such in the comparisons.
  return static_cast<int32_t>(U32(p));
}

constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;
// The directory and a single entry. This fits only an icon file with one image, which the icon
// test checks.
constexpr size_t kIconDirectory = 6 + 16;
// Four bytes for each of 16 colours, 64 in all.
constexpr size_t kPaletteBytes = 16 * 4;

// The device-independent bitmap that an .ico or .bmp file carries.
struct Dib {
  int32_t width, height;
  uint16_t planes, bitCount;
  uint32_t compression, colours;
  size_t pixelBytes;  // what follows the header and palette
};

// p points at the information header, not at the start of the file, and available counts from
// there. A colour count of 0 means the full palette of the bit depth, so it is returned as 16 for
// these four-bit images.
Dib ReadDib(const unsigned char* p, size_t available) {
  EXPECT_GE(available, kInfoHeader + kPaletteBytes);
  EXPECT_EQ(U32(p), kInfoHeader);
  return Dib{I32(p + 4),
             I32(p + 8),
             U16(p + 12),
             U16(p + 14),
             U32(p + 16),
             U32(p + 32) == 0 ? 16u : U32(p + 32),
             available - kInfoHeader - kPaletteBytes};
}

size_t Stride(int32_t width, int bits) {
  // Rows are padded to whole groups of four bytes. 28 pixels of 4 bits are 112 bits; (112 + 31) /
  // 32 is 4, so a row takes 16 bytes. 32 pixels of 1 bit take 4.
  return ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
}

const win::Resource* Find(ResourceType type, int id) {
  return win::FindResource(ControlLibrary()->Instance(), type, id);
}

TEST(LibraryResources, IconsAre32By32With16Colours) {
  for (const int id : {102, 104}) {
    SCOPED_TRACE(id);
    const win::Resource* icon = Find(ResourceType::Icon, id);
    ASSERT_NE(icon, nullptr);
    const auto* p = static_cast<const unsigned char*>(icon->data);
    // Comes before the fields are read, so that the directory and header lie inside the resource.
    ASSERT_GT(icon->size, kIconDirectory + kInfoHeader);
    EXPECT_EQ(U16(p), 0);      // reserved
    EXPECT_EQ(U16(p + 2), 1);  // an icon
    EXPECT_EQ(U16(p + 4), 1);  // one image
    EXPECT_EQ(p[6], 32);
    EXPECT_EQ(p[7], 32);
    EXPECT_EQ(p[8], 16);
    EXPECT_EQ(U16(p + 12), 4);
    const uint32_t bytes = U32(p + 14), offset = U32(p + 18);
    // The image must end exactly where the resource ends. This also bounds what ReadDib is given,
    // so it stops the test when it fails.
    ASSERT_EQ(offset + bytes, icon->size);

    const Dib dib = ReadDib(p + offset, bytes);
    EXPECT_EQ(dib.width, 32);
    EXPECT_EQ(dib.height, 64) << "the colour rows and the mask rows";
    EXPECT_EQ(dib.planes, 1);
    EXPECT_EQ(dib.bitCount, 4);
    EXPECT_EQ(dib.compression, 0u);
    EXPECT_EQ(dib.colours, 16u);
    // The colour rows take 16 * 32 = 512 bytes and the mask rows 4 * 32 = 128, together 640.
    EXPECT_EQ(dib.pixelBytes, Stride(32, 4) * 32 + Stride(32, 1) * 32);
  }
}

TEST(LibraryResources, ToolboxBitmapsHaveTheirSizesAnd16Colours) {
  struct Row {
    int id, width, height;
  };
  for (const Row& row :
       {Row{8000, 28, 28}, Row{8001, 28, 28}, Row{8003, 28, 28}, Row{8006, 28, 22}}) {
    SCOPED_TRACE(row.id);
    const win::Resource* bitmap = Find(ResourceType::Bitmap, row.id);
    ASSERT_NE(bitmap, nullptr);
    const auto* p = static_cast<const unsigned char*>(bitmap->data);
    ASSERT_GT(bitmap->size, kFileHeader + kInfoHeader);
    // The length is given because the bytes are not a terminated string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p), 2), "BM");
    EXPECT_EQ(U32(p + 2), bitmap->size);
    // The pixels start right after the headers and palette: 14 + 40 + 64 = 118.
    EXPECT_EQ(U32(p + 10), kFileHeader + kInfoHeader + kPaletteBytes);

    const Dib dib = ReadDib(p + kFileHeader, bitmap->size - kFileHeader);
    EXPECT_EQ(dib.width, row.width);
    EXPECT_EQ(dib.height, row.height);
    EXPECT_EQ(dib.planes, 1);
    EXPECT_EQ(dib.bitCount, 4);
    EXPECT_EQ(dib.compression, 0u);
    EXPECT_EQ(dib.colours, 16u);
    // 16 bytes a row: 448 for the bitmaps of 28 rows and 352 for the one of 22.
    EXPECT_EQ(dib.pixelBytes, Stride(row.width, 4) * static_cast<size_t>(row.height));
  }
  // The toolbox image the model names is among them.
  EXPECT_NE(Find(ResourceType::Bitmap, kErrCtlModel.bitmapId), nullptr);
  // The numbers have a gap here, and a number that is not in the table must give null, not a
  // neighbour.
  EXPECT_EQ(Find(ResourceType::Bitmap, 8002), nullptr);
}

TEST(LibraryResources, AboutDialogIsLaidOutInDialogUnits) {
  const win::Resource* resource =
      win::FindResource(ControlLibrary()->Instance(), ResourceType::Dialog, kAboutDialogName);
  ASSERT_NE(resource, nullptr);
  const auto& dialog = *static_cast<const win::DialogTemplate*>(resource->data);
  EXPECT_STREQ(dialog.caption, "About VB Trapwise Custom Control");
  EXPECT_STREQ(dialog.fontName, "MS Sans Serif");
  EXPECT_EQ(dialog.pointSize, 8);
  EXPECT_EQ(dialog.style, win::DS_MODALFRAME | win::WS_POPUP | win::WS_CAPTION | win::WS_SYSMENU);
  EXPECT_EQ(dialog.x, 0);
  EXPECT_EQ(dialog.y, 0);
  EXPECT_EQ(dialog.cx, 193);
  EXPECT_EQ(dialog.cy, 117);

  struct Item {
    DialogItemKind kind;
    int id;
    short x, y, cx, cy;
    int iconId;
  };
  // In the template's own order, since items are matched by position. The button has id 1, which
  // the dialog procedure sees as IDOK; the rest take no input and share -1. iconId is 0 for items
  // that are not icons.
  const Item kItems[] = {
      {DialogItemKind::DefPushButton, 1, 75, 90, 50, 14, 0},
      {DialogItemKind::StaticCenter, -1, 31, 7, 149, 8, 0},
      {DialogItemKind::StaticLeft, -1, 80, 15, 45, 8, 0},
      {DialogItemKind::StaticLeft, -1, 40, 30, 130, 8, 0},
      {DialogItemKind::StaticLeft, -1, 50, 40, 109, 8, 0},
      {DialogItemKind::Icon, -1, 5, 2, 18, 20, 102},
      {DialogItemKind::BlackFrame, -1, 29, 3, 152, 77, 0},
      {DialogItemKind::Icon, -1, 90, 55, 18, 20, 104},
  };
  // A fatal check, because the loop indexes kItems by the template's count.
  ASSERT_EQ(dialog.itemCount, std::size(kItems));
  for (size_t i = 0; i < dialog.itemCount; ++i) {
    SCOPED_TRACE(i);
    const win::DialogItem& item = dialog.items[i];
    EXPECT_EQ(item.kind, kItems[i].kind);
    EXPECT_EQ(item.id, kItems[i].id);
    EXPECT_EQ(item.x, kItems[i].x);
    EXPECT_EQ(item.y, kItems[i].y);
    EXPECT_EQ(item.cx, kItems[i].cx);
    EXPECT_EQ(item.cy, kItems[i].cy);
    EXPECT_EQ(item.iconId, kItems[i].iconId);
    if (kItems[i].iconId != 0) {
      // An icon item names its picture by number only, so the picture is looked up as well.
      EXPECT_NE(Find(ResourceType::Icon, kItems[i].iconId), nullptr);
    }
  }
  EXPECT_STREQ(dialog.items[0].text, "OK");
  EXPECT_NE(std::strstr(dialog.items[1].text, "VB Trapwise Custom Control"), nullptr);
  EXPECT_STREQ(dialog.items[2].text, "Version 1.0");
  EXPECT_NE(dialog.items[3].text, nullptr);
  EXPECT_NE(dialog.items[4].text, nullptr);
}

// The About box's texts are drawn at the font's average width of four
// dialog units a character: a longer text is cut off in its rectangle.
TEST(LibraryResources, AboutDialogTextsFitTheirRectangles) {
  constexpr int kUnitsPerCharacter = 4;
  const win::Resource* resource =
      win::FindResource(ControlLibrary()->Instance(), ResourceType::Dialog, kAboutDialogName);
  ASSERT_NE(resource, nullptr);
  const auto& dialog = *static_cast<const win::DialogTemplate*>(resource->data);
  for (size_t i = 0; i < dialog.itemCount; ++i) {
    const win::DialogItem& item = dialog.items[i];
    // An item may carry no text, and strlen must not be given null.
    if (item.text == nullptr) continue;
    SCOPED_TRACE(item.text);
    // "Version 1.0" has 11 characters and needs 44 of its 45 units; a twelfth would need 48 and
    // fail.
    EXPECT_LE(static_cast<int>(std::strlen(item.text)) * kUnitsPerCharacter, item.cx);
  }
}

TEST(LibraryResources, ModuleListsItsResourcesAndDescription) {
  // Compares addresses: the desktop is handed this very table, not a copy.
  EXPECT_EQ(DesktopModuleResources(), &kLibraryResources);
  // The dialog, two icons and four bitmaps checked above.
  EXPECT_EQ(kLibraryResources.count, 7u);
  EXPECT_STREQ(DesktopModuleDescription(), "Visual Basic DIzez Custom Control");
}

}  // namespace
