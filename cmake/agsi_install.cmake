# The install tree and its Debian package. The tree is relocatable:
#   bin/agsi-host                  the program; RUNPATH $ORIGIN/../lib/agsi-host
#   lib/agsi-host/                 the host core, the host module and the two
#                                  plug-ins, side by side: the program loads the
#                                  plug-ins and the core its module from the
#                                  core's own folder
#   share/agsi-host/examples/      the stimulus scripts; firmware/ the firmware
#                                  examples' sources, HEX files and symbol maps
#   share/doc/agsi-host/           README.md and its pictures, copyright and
#                                  changelog.gz
#   share/man/man1/agsi-host.1.gz  the manual page, from the program's --help
# Installed binaries are stripped; the build tree keeps their debug
# information, and no package carries it.
include(GNUInstallDirs)
include(cmake/agsi_release.cmake)
include(cmake/agsi_man_page.cmake)
set(AGSI_INSTALL_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR}/agsi-host)

set_target_properties(agsi-host PROPERTIES INSTALL_RPATH "$ORIGIN/../${AGSI_INSTALL_LIBRARY_DIR}")
# The host module links the core beside it; the core and the plug-ins link
# nothing of ours.
set_target_properties(agsihost PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(agsihost_core glyphpane keylamp PROPERTIES INSTALL_RPATH "")

# Stripped on every install, not only with `cmake --install --strip`: the
# tree is what users run and what the package holds. This must come before
# the rules that install binaries, which test the variable.
option(AGSI_INSTALL_STRIPPED "Strip the installed program and libraries" ON)
if(AGSI_INSTALL_STRIPPED)
  install(CODE "set(CMAKE_INSTALL_DO_STRIP 1)")
endif()

# Every installed binary, once: the install rules and the package's
# dependency scan both take them from here.
set(AGSI_INSTALLED_PROGRAMS agsi-host agsi-asm)
set(AGSI_INSTALLED_LIBRARIES agsihost_core agsihost glyphpane keylamp)
install(TARGETS ${AGSI_INSTALLED_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${AGSI_INSTALLED_LIBRARIES} LIBRARY DESTINATION ${AGSI_INSTALL_LIBRARY_DIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/agsi-host/examples
  FILES_MATCHING PATTERN "*.lua" PATTERN "*.asm" PATTERN "*.inc")
set(AGSI_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/agsi-host)
install(FILES README.md packaging/copyright ${AGSI_CHANGELOG_GZ} DESTINATION ${AGSI_INSTALL_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${AGSI_INSTALL_DOC_DIR}/docs FILES_MATCHING PATTERN "*.png")

# One manual page per program, each from the program's own --help.
agsi_add_man_page(TARGET agsi-host SUMMARY "run plug-ins and a Lua stimulus script on a simulated 80C166")
agsi_add_man_page(TARGET agsi-asm SUMMARY "assemble and disassemble programs for the 80C166 family")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME agsi-host)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${AGSI_RELEASE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "simulator host for 80C166 microcontrollers, with LCD and keypad plug-ins")
set(CPACK_PACKAGE_DESCRIPTION [=[
agsi-host simulates a microcontroller of the 80C166 family and runs a Lua
stimulus script as the program on the simulated chip, headless or with a
main window, and prints a report of the peripherals and registers at the
end. It loads peripheral plug-ins, and comes with two:
 * Glyphpane, a two-line character LCD module on the external bus, with a
   window that shows its text and cursor;
 * Keylamp, a 6x6 key matrix and six multiplexed seven-segment digits,
   with a window of clickable keys and lit segments.
The package holds the program, its plug-ins and example scripts.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ${AGSI_INSTALL_STRIPPED})
# The package's Depends: the libraries the binaries link (Qt 6, Lua 5.4),
# found by dpkg-shlibdeps when cpack runs (cmake/agsi_deb_depends.cmake),
# and the font the LCD window draws its text in by name. CPack's own
# dependency scan is left off: it would also add ldconfig calls to postinst
# and postrm for our private library folder, which is not on the linker's
# search path; the package has no maintainer scripts at all.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_AGSI_FONT_PACKAGE fonts-dejavu-core)
set(CPACK_AGSI_PRIVATE_LIBRARY_DIR ${CMAKE_BINARY_DIR}/lib)
set(CPACK_AGSI_BINARIES_FILE ${CMAKE_BINARY_DIR}/packaging/binaries.txt)
set(agsi_installed_files ${AGSI_INSTALLED_PROGRAMS} ${AGSI_INSTALLED_LIBRARIES})
list(TRANSFORM agsi_installed_files REPLACE "(.+)" "$<TARGET_FILE:\\1>")
file(GENERATE OUTPUT ${CPACK_AGSI_BINARIES_FILE} CONTENT "${agsi_installed_files}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/agsi_deb_depends.cmake)
include(CPack)
