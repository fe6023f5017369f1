# `make package`: a Debian package of the installation, made by CPack.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME dizez)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the dizez developers")
set(CPACK_PACKAGE_CONTACT "dizez developers <dizez@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "uniform run-time error handling for applications")
set(CPACK_PACKAGE_DESCRIPTION
  "dizez gives an application one uniform way to handle its run-time errors: a\n"
  "control looks an error number up in a message table, shows a message box\n"
  "whose buttons follow the severity, tells the application what the user\n"
  "chose and appends an entry to a text or comma-delimited log. The package\n"
  "holds the dizez tool (Lua applications, forms, message tables), the\n"
  "control module, the host library with its C++ headers, CMake and\n"
  "pkg-config files, manual pages, shell completion and examples.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded by `log show --sqlite` when it is asked for, so no link shows it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libsqlite3-0)
# The platform library's shlibs entry and the loader-cache trigger are
# given here rather than made by CPack, which would run ldconfig from the
# maintainer scripts instead of the trigger.
configure_file(${PROJECT_SOURCE_DIR}/packaging/shlibs.in ${CMAKE_BINARY_DIR}/packaging/shlibs @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
  ${CMAKE_BINARY_DIR}/packaging/shlibs ${PROJECT_SOURCE_DIR}/packaging/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
include(CPack)
