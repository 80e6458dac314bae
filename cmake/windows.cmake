# The Windows build: every source file sees win/posix.h first, the POSIX calls the C library of
# Windows lacks, made of Windows calls in win/posix.cpp; the programs are linked statically (no
# DLL but those Windows ships) and run with UTF-8 as their code page (win/zvedit.manifest).
add_compile_options(-include ${CMAKE_SOURCE_DIR}/win/posix.h -D_FILE_OFFSET_BITS=64
  -DWIN32_LEAN_AND_MEAN -DNOMINMAX -D_WIN32_WINNT=0x0A00)
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/win/include)
enable_language(RC)
add_link_options(-static -static-libgcc -static-libstdc++ -Wl,--wrap=fclose $<$<CONFIG:MinSizeRel,Release>:-s>)
# Files opened in binary mode unless a mode says otherwise, as on POSIX.
find_file(ZV_BINMODE binmode.o PATHS ${CMAKE_FIND_ROOT_PATH}/lib NO_DEFAULT_PATH REQUIRED)
link_libraries(${ZV_BINMODE})
add_library(zvwin OBJECT win/iconv.cpp win/posix.cpp) # its objects in every program: fclose is wrapped
target_include_directories(zvwin PUBLIC ${CMAKE_SOURCE_DIR})
link_libraries(zvwin)
set(ZV_WIN_RESOURCES ${CMAKE_SOURCE_DIR}/win/zvedit.rc)
