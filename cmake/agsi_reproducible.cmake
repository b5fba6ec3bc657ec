# No folder of the machine that builds us ends up in what we build: __FILE__
# (assertion and log messages) and the debug information name every file
# relative to the source folder ("./host/program/main.cpp"), so that neither
# an installed file nor a debugging symbol names a folder of the build
# machine. A debugger finds the sources when started in
# the source folder (the current folder is on its default source path).
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>)
# A build folder outside the source folder needs its own map: the compiler
# works in it, and it holds generated sources (Qt's meta-object code).
file(RELATIVE_PATH agsi_build_from_source ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
if(agsi_build_from_source MATCHES "^\\.\\.")
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=./build>)
endif()
