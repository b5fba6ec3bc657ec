# The release archive for Windows users (cpack -G ZIP in the windows build):
# the two plug-in DLLs, stripped of their symbols and debug information
# (the unstripped ones stay in the build's bin/ folder, where a crash
# address is looked up), and the text on adding them to the simulator.
install(TARGETS glyphpane keylamp LIBRARY DESTINATION . COMPONENT plugins)

# README.txt as Notepad reads it on every Windows version: CRLF line ends,
# and UTF-8 marked by its byte order mark, so that "LED´s" and any other
# non-ASCII character shows whatever the user's ANSI code page.
# The text's @-names: the mark at its start and the version.
string(ASCII 239 187 191 AGSI_UTF8_BOM)
set(agsi_readme ${CMAKE_BINARY_DIR}/release/README.txt)
configure_file(${PROJECT_SOURCE_DIR}/docs/windows-install.txt ${agsi_readme} @ONLY NEWLINE_STYLE CRLF)
install(FILES ${agsi_readme} DESTINATION . COMPONENT plugins)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME glyphpane-keylamp)
set(CPACK_SYSTEM_NAME win32)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
