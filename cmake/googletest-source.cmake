# GoogleTest for a cross build: Debian's sources of it (package googletest, which libgtest-dev
# brings), built with the programs, since the build machine's libraries are not the target's.
set(ZV_GTEST_SOURCE /usr/src/googletest)
if(EXISTS ${ZV_GTEST_SOURCE}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${ZV_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
  set(GTest_FOUND TRUE)
endif()
