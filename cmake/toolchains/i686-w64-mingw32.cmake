# Cross-compiles for the real desktop API with mingw-w64: i686-w64-mingw32.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(DIZEZ_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
