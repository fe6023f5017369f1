# Cross-compiles for the real desktop API with mingw-w64: x86_64-w64-mingw32.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(DIZEZ_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
