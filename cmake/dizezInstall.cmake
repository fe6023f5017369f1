# Install rules: the tool, the control module, the platform library that
# applications link, the public headers, a CMake package (find_package(dizez)
# gives the imported target dizez::host) and a pkg-config file.
#
#   <prefix>/bin/dizez
#   <prefix>/<libdir>/libdizez-platform.so.1 (and its links)
#   <prefix>/<libdir>/libdizez_logreader.a      (dizez::logreader)
#   <prefix>/<libdir>/dizez/RAZIZ100.so          (the tool looks here)
#   <prefix>/<libdir>/dizez/dizez-face-gtk3.so   (the window face, when built)
#   <prefix>/<includedir>/dizez/host.h, logreader.h
#   <prefix>/<libdir>/cmake/dizez/dizezConfig.cmake
#   <prefix>/<libdir>/pkgconfig/dizez.pc
include(CMakePackageConfigHelpers)

set(dizez_module_install_dir ${CMAKE_INSTALL_LIBDIR}/dizez)
set(dizez_package_install_dir ${CMAKE_INSTALL_LIBDIR}/cmake/dizez)

# Applications link the platform as dizez::host.
set_target_properties(dizez_platform PROPERTIES EXPORT_NAME host)
install(TARGETS dizez_platform EXPORT dizezTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
# The log reader, a static library, as dizez::logreader.
set_target_properties(dizez_logreader PROPERTIES EXPORT_NAME logreader)
install(TARGETS dizez_logreader EXPORT dizezTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/dizez
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  FILES_MATCHING PATTERN "*.h")

# The module needs no library of ours: it binds to the program loading it.
set_target_properties(RAZIZ100 PROPERTIES INSTALL_RPATH "")
install(TARGETS RAZIZ100 LIBRARY DESTINATION ${dizez_module_install_dir})
# The window face, loaded by the platform library from its dizez/ directory.
if(TARGET dizez_face_gtk3)
  install(TARGETS dizez_face_gtk3 LIBRARY DESTINATION ${dizez_module_install_dir})
endif()

if(TARGET dizez)
  install(TARGETS dizez RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

install(EXPORT dizezTargets
  NAMESPACE dizez::
  FILE dizezTargets.cmake
  DESTINATION ${dizez_package_install_dir})
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/dizezConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/dizezConfig.cmake
  INSTALL_DESTINATION ${dizez_package_install_dir}
  PATH_VARS dizez_module_install_dir CMAKE_INSTALL_INCLUDEDIR)
write_basic_package_version_file(
  ${CMAKE_CURRENT_BINARY_DIR}/dizezConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${CMAKE_CURRENT_BINARY_DIR}/dizezConfig.cmake
  ${CMAKE_CURRENT_BINARY_DIR}/dizezConfigVersion.cmake
  DESTINATION ${dizez_package_install_dir})

# The pkg-config file finds the prefix from where it lies, so that an
# installation moved or made with --prefix still works.
file(RELATIVE_PATH dizez_prefix_from_pc
  ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" dizez_prefix_from_pc "${dizez_prefix_from_pc}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/dizez.pc.in ${CMAKE_CURRENT_BINARY_DIR}/dizez.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/dizez.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
