# Run by cpack before it makes the Debian package: the package's Depends
# from what the built binaries link, as dpkg-shlibdeps finds it, plus the
# font package the LCD window needs. Our own libraries (the private folder)
# are no dependency. Anything dpkg-shlibdeps cannot resolve fails the
# package rather than giving one that does not install its libraries.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
file(READ ${CPACK_AGSI_BINARIES_FILE} agsi_binaries)
# dpkg-shlibdeps wants to run in a source package's folder; each cpack run
# gets its own, beside its package.
set(agsi_scratch ${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/shlibdeps)
file(MAKE_DIRECTORY ${agsi_scratch}/debian)
file(TOUCH ${agsi_scratch}/debian/control)
execute_process(
  COMMAND dpkg-shlibdeps -O -l${CPACK_AGSI_PRIVATE_LIBRARY_DIR} ${agsi_binaries}
  WORKING_DIRECTORY ${agsi_scratch}
  OUTPUT_VARIABLE agsi_substvars ERROR_VARIABLE agsi_shlibdeps_error
  RESULT_VARIABLE agsi_shlibdeps_result)
if(NOT agsi_shlibdeps_result EQUAL 0 OR NOT agsi_substvars MATCHES "shlibs:Depends=([^\n]+)")
  message(FATAL_ERROR "dpkg-shlibdeps found no dependencies: ${agsi_shlibdeps_error}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${CPACK_AGSI_FONT_PACKAGE}")
