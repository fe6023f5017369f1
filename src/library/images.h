// The bytes of the library's image resources, embedded from src/library/res/
// at build time: each a whole .ico or .bmp file.
#pragma once

#include <cstddef>

extern const unsigned char kIcon102[];
extern const size_t kIcon102Size;
extern const unsigned char kIcon104[];
extern const size_t kIcon104Size;
extern const unsigned char kBitmap8000[];
extern const size_t kBitmap8000Size;
extern const unsigned char kBitmap8001[];
extern const size_t kBitmap8001Size;
extern const unsigned char kBitmap8003[];
extern const size_t kBitmap8003Size;
extern const unsigned char kBitmap8006[];
extern const size_t kBitmap8006Size;
