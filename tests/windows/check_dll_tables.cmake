# cmake -DOBJDUMP=... -DDLL=... -P check_dll_tables.cmake
cmake_policy(VERSION 3.25)
# Reads the DLL's headers with objdump -p: a 32-bit i386 PE file whose export
# table names AgsiEntry alone, undecorated, and whose import table names
# only Windows system DLLs (a user's simulator folder has nothing else).
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "objdump -p ${DLL} failed")
endif()
if(NOT dump MATCHES "file format pei-i386")
  message(FATAL_ERROR "${DLL} is not a 32-bit i386 PE file")
endif()

string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table[^\n]*\n(([ \t]+\\[[^\n]*\n)*)" exports "${dump}")
string(REGEX MATCHALL "\\][ \t]+[^ \t\n]+" names "${CMAKE_MATCH_1}")
list(TRANSFORM names REPLACE "^\\][ \t]+" "")
if(NOT names STREQUAL "AgsiEntry")
  message(FATAL_ERROR "${DLL} exports [${names}]; AgsiEntry alone is wanted")
endif()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
list(TRANSFORM imports REPLACE "DLL Name: " "")
list(TRANSFORM imports TOLOWER)
set(system kernel32.dll user32.dll gdi32.dll msvcrt.dll advapi32.dll comctl32.dll shell32.dll ole32.dll)
foreach(import IN LISTS imports)
  if(NOT import IN_LIST system)
    message(FATAL_ERROR "${DLL} imports ${import}, which is not a Windows system DLL")
  endif()
endforeach()
message(STATUS "${DLL}: exports [${names}], imports [${imports}]")
