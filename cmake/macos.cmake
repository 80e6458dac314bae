# The macOS build: every source file sees mac/posix.h first, the few Linux calls macOS lacks or
# has otherwise (a stream of the program's own functions, open-file-description locks, poll on
# a terminal), made of macOS calls in mac/posix.cpp.
add_compile_options(-include ${CMAKE_SOURCE_DIR}/mac/posix.h)
add_library(zvmac OBJECT mac/posix.cpp)
link_libraries(zvmac)
