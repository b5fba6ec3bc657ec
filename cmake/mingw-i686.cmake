# Cross build for 32-bit Windows with Debian's MinGW-w64 toolchain, in its
# win32 threads flavour: the plug-ins use no C++ thread facilities, and the
# POSIX flavour would link its thread library in statically, which imports
# functions that Windows XP lacks (GetTickCount64). The results run under
# Wine here and on Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(AGSI_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${AGSI_MINGW_PREFIX}-gcc-win32)
set(CMAKE_CXX_COMPILER ${AGSI_MINGW_PREFIX}-g++-win32)
set(CMAKE_RC_COMPILER ${AGSI_MINGW_PREFIX}-windres)
set(CMAKE_OBJDUMP ${AGSI_MINGW_PREFIX}-objdump)
set(CMAKE_FIND_ROOT_PATH /usr/${AGSI_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every program runs under Wine, in the tests' own prefix and display.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh)
