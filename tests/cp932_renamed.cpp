// web/iconv_cp932.cpp, its three calls renamed as tests/cp932_renamed.h declares them.
#define iconv_open zvtest_iconv_open
#define iconv zvtest_iconv
#define iconv_close zvtest_iconv_close
#include "web/iconv_cp932.cpp"
