# Cross-building the Windows console program with Debian's mingw-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The tests run under wine.
find_program(ZV_WINE wine)
if(ZV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZV_WINE})
endif()
# nlohmann-json is headers only: Debian's copy serves the cross build too, through a folder
# that holds nothing else, so no header of the build machine's C library is seen.
set(ZV_JSON_ONLY ${CMAKE_BINARY_DIR}/json-include)
file(MAKE_DIRECTORY ${ZV_JSON_ONLY})
file(CREATE_LINK /usr/include/nlohmann ${ZV_JSON_ONLY}/nlohmann SYMBOLIC)
