# cmake -DOBJDUMP=... -DDLL=... -DPINNED=... -P check_dll_tables.cmake
cmake_policy(VERSION 3.25)
# Reads the DLL's headers with objdump -p: a 32-bit i386 PE file whose export
# table names AgsiEntry alone, undecorated, and whose import table names
# only Windows system DLLs (a user's simulator folder has nothing else),
# exactly the functions of the pinned list, and none that Windows XP lacks.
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

# Every imported function as DLL!function, against the pinned list.
string(REGEX MATCH "The Import Tables[^\n]*\n(.*)" importSection "${dump}")
string(REGEX REPLACE "\n\n(The Export Tables|The Function Table|PE File Base Relocations|Exception Table).*" ""
  importSection "${importSection}")
string(REGEX MATCHALL "DLL Name: [^\n]+|\n\t[0-9a-f]+\t +[0-9]+ +[A-Za-z_][A-Za-z0-9_@]*" rows "${importSection}")
set(functions "")
set(current "")
foreach(row IN LISTS rows)
  if(row MATCHES "^DLL Name: (.+)$")
    set(current ${CMAKE_MATCH_1})
  elseif(row MATCHES "([A-Za-z_][A-Za-z0-9_@]*)$")
    list(APPEND functions "${current}!${CMAKE_MATCH_1}")
  endif()
endforeach()
list(SORT functions)
file(STRINGS ${PINNED} pinned REGEX "^[^#]")
list(SORT pinned)
if(NOT functions STREQUAL pinned)
  set(added ${functions})
  list(REMOVE_ITEM added ${pinned})
  set(gone ${pinned})
  list(REMOVE_ITEM gone ${functions})
  message(FATAL_ERROR "${DLL}'s imports differ from ${PINNED}:\n  new: [${added}]\n  no longer: [${gone}]")
endif()

# Functions that came with Windows Vista or later, among them what C and C++
# runtimes reach for when built for newer systems.
set(newerThanXp GetTickCount64 InitializeSRWLock AcquireSRWLockExclusive AcquireSRWLockShared
  ReleaseSRWLockExclusive ReleaseSRWLockShared TryAcquireSRWLockExclusive TryAcquireSRWLockShared
  InitializeConditionVariable SleepConditionVariableCS SleepConditionVariableSRW WakeConditionVariable
  WakeAllConditionVariable InitOnceBeginInitialize InitOnceComplete InitOnceExecuteOnce
  InitializeCriticalSectionEx CreateEventExA CreateEventExW CreateMutexExA CreateMutexExW CreateSemaphoreExW
  FlsAlloc FlsFree FlsGetValue FlsSetValue GetFileInformationByHandleEx SetFileInformationByHandle
  GetFinalPathNameByHandleA GetFinalPathNameByHandleW CreateSymbolicLinkA CreateSymbolicLinkW
  GetLocaleInfoEx LCMapStringEx CompareStringEx GetUserDefaultLocaleName QueryFullProcessImageNameA
  QueryFullProcessImageNameW GetErrorMode SetThreadErrorMode GetCurrentProcessorNumber GetThreadId
  GetSystemTimePreciseAsFileTime CancelIoEx RaiseFailFastException SetWaitableTimerEx
  GetDpiForWindow SetProcessDPIAware ChangeWindowMessageFilter ChangeWindowMessageFilterEx)
foreach(function IN LISTS functions)
  string(REGEX REPLACE "^.*!" "" name "${function}")
  if(name IN_LIST newerThanXp)
    message(FATAL_ERROR "${DLL} imports ${function}, which Windows XP lacks")
  endif()
endforeach()
list(LENGTH functions count)
message(STATUS "${DLL}: exports [${names}], imports [${imports}], ${count} functions as pinned")
