# Manual pages written from the program itself: help2man runs the built
# program with --help and --version and turns what it prints into a man
# page, so the options and the version have one source, the program. The
# page is compressed as Debian wants it (gzip -9n: no name, no time stamp)
# and installed to share/man/man1.
#
#   agsi_add_man_page(TARGET program SUMMARY "one line for whatis"
#                     [NO_VERSION_OPTION])
#
# NO_VERSION_OPTION is for a program without --version: the page then
# gives the project's version.
#
# The page's date comes from SOURCE_DATE_EPOCH, the date of the newest entry
# of packaging/changelog, so two builds of one release give the same page.
include(GNUInstallDirs)
find_program(AGSI_HELP2MAN help2man)
if(NOT AGSI_HELP2MAN)
  message(FATAL_ERROR "help2man not found: the manual pages are made with it "
    "(Debian package help2man, in tools/packages.txt)")
endif()

function(agsi_add_man_page)
  cmake_parse_arguments(PARSE_ARGV 0 man "NO_VERSION_OPTION" "TARGET;SUMMARY" "")
  if(NOT man_TARGET OR NOT man_SUMMARY OR man_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "agsi_add_man_page(TARGET program SUMMARY \"text\" [NO_VERSION_OPTION])")
  endif()
  set(version_source)
  if(man_NO_VERSION_OPTION)
    set(version_source --version-string=${PROJECT_VERSION})
  endif()
  set(page ${CMAKE_BINARY_DIR}/man/${man_TARGET}.1)
  add_custom_command(OUTPUT ${page}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    # The program opens no window for --help, but Qt wants a platform; the
    # sanitizer build's leak check would fail the run at its exit.
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${AGSI_RELEASE_EPOCH}
      QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
      ${AGSI_HELP2MAN} --no-info --section=1 --name=${man_SUMMARY}
      ${version_source} --output=${page} $<TARGET_FILE:${man_TARGET}>
    COMMAND gzip -9nf ${page}
    DEPENDS ${man_TARGET}
    COMMENT "Writing the manual page of ${man_TARGET} from its --help"
    VERBATIM)
  add_custom_target(${man_TARGET}_man_page ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
