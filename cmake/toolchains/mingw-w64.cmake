# What both mingw-w64 toolchains share (posix threads); the including file
# sets DIZEZ_MINGW_TRIPLE and CMAKE_SYSTEM_PROCESSOR. The results run under
# Wine; see README.md.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${DIZEZ_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${DIZEZ_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${DIZEZ_MINGW_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${DIZEZ_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The programs carry the compiler's run-time libraries, so that Wine needs
# no DLL of the toolchain beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
