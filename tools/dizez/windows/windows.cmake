# The dizez tool for the real desktop API (dizez.exe), included by the tool's
# CMakeLists.txt in the Windows build. Lua and SQLite are static libraries
# built by scripts/windows-deps from Debian's source packages; CLI11 is the
# headers of Debian's package. The mingw find root holds none of them, so
# they are named here by path.
set(DIZEZ_WINDOWS_DEPS "${PROJECT_SOURCE_DIR}/build-windeps/${DIZEZ_MINGW_TRIPLE}" CACHE PATH
  "Lua and SQLite built for this target by scripts/windows-deps")
foreach(file include/lua.h include/sqlite3.h lib/liblua5.4.a lib/libsqlite3.a)
  if(NOT EXISTS ${DIZEZ_WINDOWS_DEPS}/${file})
    message(FATAL_ERROR "${DIZEZ_WINDOWS_DEPS}/${file} is missing: run scripts/windows-deps")
  endif()
endforeach()
find_path(DIZEZ_CLI11_DIR CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH NO_DEFAULT_PATH)
if(NOT DIZEZ_CLI11_DIR)
  message(FATAL_ERROR "CLI11's headers are missing: install libcli11-dev")
endif()
# Only CLI11's own folder, not the rest of this desktop's headers.
file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/cli11)
file(CREATE_LINK ${DIZEZ_CLI11_DIR}/CLI ${CMAKE_CURRENT_BINARY_DIR}/cli11/CLI SYMBOLIC)

# What differs on the real desktop: the design window is this desktop's
# only, and the operating-system calls go through their Windows forms.
list(REMOVE_ITEM dizez_tool_sources design_session.cpp design_command.cpp move_into_place.cpp
  rfc5424.cpp pattern.cpp followed_file.cpp)
list(APPEND dizez_tool_sources
  # Shipping to a collector (log follow --to) is Linux's: --to says so.
  ship_none.cpp
  windows/design_command.cpp
  windows/pattern.cpp
  windows/move_into_place.cpp
  # The followed log: opened so that it can be rotated, told apart by index.
  windows/followed_file.cpp
  # The POSIX calls the tool makes, over the desktop's services (windows/posix/).
  windows/posix_files.cpp
  windows/posix_library.cpp
  windows/posix_match.cpp
  windows/posix_notify.cpp
  windows/posix_signal.cpp
  windows/posix_terminal.cpp
  # The log reader's read on several threads, which `log show` uses.
  ${PROJECT_SOURCE_DIR}/logreader/segments.cpp)

add_library(dizez_tool_parts STATIC ${dizez_tool_sources})
target_include_directories(dizez_tool_parts BEFORE PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/windows/posix)
target_include_directories(dizez_tool_parts
  PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/include
         ${DIZEZ_WINDOWS_DEPS}/include
  PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/logreader)
target_include_directories(dizez_tool_parts SYSTEM PUBLIC ${CMAKE_CURRENT_BINARY_DIR}/cli11)
# SQLite whole: the tool finds its functions by name (windows/posix/dlfcn.h).
target_link_libraries(dizez_tool_parts PUBLIC dizez_logreader dizez_platform
  "-Wl,--whole-archive" ${DIZEZ_WINDOWS_DEPS}/lib/libsqlite3.a "-Wl,--no-whole-archive"
  ${DIZEZ_WINDOWS_DEPS}/lib/liblua5.4.a)

# The module lies beside the program.
set_source_files_properties(library_loader.cpp PROPERTIES COMPILE_DEFINITIONS DIZEZ_MODULE_DIR_FROM_BIN=".")
add_executable(dizez main.cpp windows/standard_streams.cpp)
target_compile_definitions(dizez PRIVATE DIZEZ_VERSION="${PROJECT_VERSION}")
target_link_libraries(dizez PRIVATE dizez_tool_parts)
add_dependencies(dizez RAZIZ100)
