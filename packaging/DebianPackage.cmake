# The Debian package kxloader_<version>_<arch>.deb, built by cpack from a
# Release build configured with the prefix /usr (scripts/package.sh).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kxloader)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "KxLoader")
set(CPACK_PACKAGE_CONTACT "KxLoader developers <kxloader@kxloader.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "program loader for the Tavo Interface controller box")
set(CPACK_PACKAGE_DESCRIPTION
"KxLoader loads programs into the Tavo Interface, a small programmable
controller box, over a serial port or USB (directly, or by radio through a
VU Vede Vazi). It reads Intel HEX files, downloads them into Flash 1,
Flash 2 or RAM, starts and stops the stored programs, and reads and writes
single bytes of the box's memory.

The package holds the KxLoader window (kxloader), the command-line loader
kxload with its bash completion, the virtual box kxbox, the device library
libkxlib with its headers, pkg-config file and CMake package, and the udev
rules that give the user at the seat access to the boxes on USB.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Dependencies with the versions this build linked against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs file for libkxlib.so.1; ldconfig runs as a trigger on install and
# removal, the udev rules are reloaded by the maintainer scripts.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst
  ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm ${CMAKE_CURRENT_SOURCE_DIR}/debian/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)

# What Debian wants beside the programs: the copyright and the changelog.
set(KX_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
configure_file(debian/changelog.in ${CMAKE_CURRENT_BINARY_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${KX_CHANGELOG}
  COMMAND ${KX_GZIP} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/changelog > ${KX_CHANGELOG}
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog
  COMMENT "Compressing the Debian changelog")
add_custom_target(kx_package_changelog ALL DEPENDS ${KX_CHANGELOG})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/debian/copyright ${KX_CHANGELOG} DESTINATION ${KX_PACKAGE_DOC_DIR})

include(CPack)
