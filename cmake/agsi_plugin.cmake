# agsi_add_plugin(<target> SOURCES ... [LIBRARIES ...]
#                 TEMPLATE_SOURCES ...)
# A plug-in library with the shared frame compiled in, exporting AgsiEntry
# and nothing else.
#
# Linux: lib<target>.so, hidden visibility and a version script; its windows
# on Qt Widgets are built from the template data at run time.
#
# Windows: <target>.dll in bin/, 32-bit, the one export named by a
# module-definition file, the C++ runtime linked in statically so that it
# imports only system DLLs, and its dialogs and bitmaps as resources. The
# resource script is written at build time, on the build machine, from the
# same template data (TEMPLATE_SOURCES), so the two platforms cannot drift.
function(agsi_add_plugin target)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBRARIES;TEMPLATE_SOURCES" ${ARGN})
  if(WIN32)
    agsi_resource_script(${target}_rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc
      SOURCES ${ARG_TEMPLATE_SOURCES})
    add_library(${target} MODULE ${ARG_SOURCES} ${ARG_TEMPLATE_SOURCES}
      ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc ${PROJECT_SOURCE_DIR}/frame/win32/plugin.def)
    set_target_properties(${target} PROPERTIES
      PREFIX ""
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    target_link_options(${target} PRIVATE -static)
  else()
    add_library(${target} SHARED ${ARG_SOURCES} ${ARG_TEMPLATE_SOURCES})
    set_target_properties(${target} PROPERTIES
      CXX_VISIBILITY_PRESET hidden
      VISIBILITY_INLINES_HIDDEN ON
      PREFIX "lib")
    target_link_options(${target} PRIVATE
      "LINKER:--version-script=${PROJECT_SOURCE_DIR}/frame/plugin.version"
      "LINKER:--no-undefined")
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/frame/plugin.version)
  endif()
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE agsi_frame agsi_window_frame agsi_warnings ${ARG_LIBRARIES})
endfunction()

# agsi_resource_script(<name> <output.rc> SOURCES ...)
# Builds the resource script writer for the build machine with its compiler,
# linked with a library's template sources, and runs it.
function(agsi_resource_script name output)
  cmake_parse_arguments(ARG "" "" "SOURCES" ${ARGN})
  find_program(AGSI_BUILD_MACHINE_CXX NAMES g++ c++ REQUIRED NO_CMAKE_FIND_ROOT_PATH)
  set(frame ${PROJECT_SOURCE_DIR}/frame)
  set(writer ${frame}/win32)  # the writer and the platform's style table
  set(tool ${CMAKE_CURRENT_BINARY_DIR}/${name}_writer)
  file(GLOB inputs CONFIGURE_DEPENDS ${frame}/*.h ${writer}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.h
    ${CMAKE_CURRENT_SOURCE_DIR}/*.inc ${CMAKE_CURRENT_SOURCE_DIR}/*.bmp)
  add_custom_command(OUTPUT ${output}
    COMMAND ${AGSI_BUILD_MACHINE_CXX} -std=c++20 -Wall -Wextra -Werror -I${frame} -I${writer}
      -I${CMAKE_CURRENT_SOURCE_DIR}
      -o ${tool} ${writer}/make_resource_script.cpp ${writer}/resource_script.cpp ${ARG_SOURCES}
    COMMAND ${tool} ${output} ${CMAKE_CURRENT_SOURCE_DIR}
    DEPENDS ${writer}/make_resource_script.cpp ${writer}/resource_script.cpp ${ARG_SOURCES} ${inputs}
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    COMMENT "Writing the resource script ${output}"
    VERBATIM)
endfunction()
