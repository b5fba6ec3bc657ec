# The release archive for Windows users (cpack -G ZIP in the windows build):
# the two plug-in DLLs and the text on adding them to the simulator.
install(TARGETS glyphpane keylamp LIBRARY DESTINATION . COMPONENT plugins)
install(FILES ${PROJECT_SOURCE_DIR}/docs/windows-install.txt DESTINATION . RENAME README.txt COMPONENT plugins)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME glyphpane-keylamp)
set(CPACK_SYSTEM_NAME win32)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
