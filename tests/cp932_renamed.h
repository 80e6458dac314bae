// web/iconv_cp932.cpp's iconv under other names (tests/cp932_renamed.cpp), so that a test
// holds it beside the C library's own.
#pragma once
#include <cstddef>
#include <iconv.h>

extern "C" {
iconv_t zvtest_iconv_open(const char* to, const char* from);
size_t zvtest_iconv(iconv_t cd, char** in, size_t* inleft, char** out, size_t* outleft);
int zvtest_iconv_close(iconv_t cd);
}
