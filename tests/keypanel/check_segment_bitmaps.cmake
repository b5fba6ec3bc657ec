# Runs keypanel/make_segment_bitmaps.py in an empty folder and compares what
# it writes with the files kept in keypanel/, so that the generator and the
# bitmaps the library compiles in cannot drift apart.
# cmake -DPYTHON=... -DSOURCE_DIR=<keypanel> -DWORK_DIR=<scratch> -P check_segment_bitmaps.cmake
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${PYTHON} ${SOURCE_DIR}/make_segment_bitmaps.py
  WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "make_segment_bitmaps.py failed: ${result}")
endif()
foreach(name segment_vertical_1001.bmp segment_horizontal_1002.bmp segment_dot_1003.bmp segment_bitmaps.inc)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK_DIR}/${name} ${SOURCE_DIR}/${name}
    RESULT_VARIABLE differs)
  if(NOT differs EQUAL 0)
    message(FATAL_ERROR "keypanel/${name} is not what make_segment_bitmaps.py writes: run it in keypanel/")
  endif()
endforeach()
message(STATUS "the segment bitmaps are what make_segment_bitmaps.py writes")
