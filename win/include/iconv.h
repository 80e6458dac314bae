// iconv for the two conversions the program makes, CP932 (Shift-JIS as Windows has it) to and
// from UTF-8, made of Windows' own code page 932 in win/iconv.cpp: one character at a time, so
// that a character with no counterpart stops the conversion where it stands, as iconv does.
#pragma once
#include <cstddef>

using iconv_t = void*;
iconv_t iconv_open(const char* to, const char* from);
size_t iconv(iconv_t cd, char** in, size_t* in_left, char** out, size_t* out_left);
int iconv_close(iconv_t cd);
