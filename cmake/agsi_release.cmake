# The release as packaging/changelog records it: its newest entry gives the
# version (which must be the project's), the maintainer, and the date that
# stands in generated files (SOURCE_DATE_EPOCH) instead of the build's time.
# The changelog is installed compressed as Debian wants it (gzip -9n).
set(AGSI_CHANGELOG ${PROJECT_SOURCE_DIR}/packaging/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${AGSI_CHANGELOG})

function(agsi_changelog_field field out)
  execute_process(COMMAND dpkg-parsechangelog -l ${AGSI_CHANGELOG} -S ${field}
    OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE error RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR value STREQUAL "")
    message(FATAL_ERROR "packaging/changelog: no ${field} (dpkg-parsechangelog, "
      "Debian package dpkg-dev): ${error}")
  endif()
  set(${out} "${value}" PARENT_SCOPE)
endfunction()

agsi_changelog_field(Version agsi_changelog_version)
if(NOT agsi_changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog's newest entry is ${agsi_changelog_version}, "
    "the project is ${PROJECT_VERSION}: add an entry for this release")
endif()
agsi_changelog_field(Maintainer AGSI_RELEASE_MAINTAINER)
agsi_changelog_field(Timestamp AGSI_RELEASE_EPOCH)

set(AGSI_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${AGSI_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9n < \"$0\" > \"$1\"" ${AGSI_CHANGELOG} ${AGSI_CHANGELOG_GZ}
  DEPENDS ${AGSI_CHANGELOG}
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(agsi_changelog ALL DEPENDS ${AGSI_CHANGELOG_GZ})
