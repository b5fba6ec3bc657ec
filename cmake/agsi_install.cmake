# The install tree and its Debian package. The tree is relocatable:
#   bin/agsi-host                  the program; RUNPATH $ORIGIN/../lib/agsi-host
#   lib/agsi-host/                 the host core, the host module and the two
#                                  plug-ins, side by side: the program loads the
#                                  plug-ins and the core its module from the
#                                  core's own folder
#   share/agsi-host/examples/      the stimulus scripts; firmware/ the firmware
#                                  examples' sources, HEX files and symbol maps
#   share/doc/agsi-host/           README.md and its pictures
include(GNUInstallDirs)
set(AGSI_INSTALL_LIBRARY_DIR ${CMAKE_INSTALL_LIBDIR}/agsi-host)

set_target_properties(agsi-host PROPERTIES INSTALL_RPATH "$ORIGIN/../${AGSI_INSTALL_LIBRARY_DIR}")
# The host module links the core beside it; the core and the plug-ins link
# nothing of ours.
set_target_properties(agsihost PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(agsihost_core glyphpane keylamp PROPERTIES INSTALL_RPATH "")

install(TARGETS agsi-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS agsihost_core agsihost glyphpane keylamp LIBRARY DESTINATION ${AGSI_INSTALL_LIBRARY_DIR})
install(DIRECTORY examples/ DESTINATION ${CMAKE_INSTALL_DATADIR}/agsi-host/examples
  FILES_MATCHING PATTERN "*.lua" PATTERN "*.asm" PATTERN "*.inc")
set(AGSI_INSTALL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/agsi-host)
install(FILES README.md DESTINATION ${AGSI_INSTALL_DOC_DIR})
install(DIRECTORY docs/ DESTINATION ${AGSI_INSTALL_DOC_DIR}/docs FILES_MATCHING PATTERN "*.png")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME agsi-host)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "agsi-host developers <agsi-host@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "80C166 simulator host with an LCD and a key/LED panel plug-in")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
# The libraries it needs (Qt, Lua) from what the binaries link.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
include(CPack)
