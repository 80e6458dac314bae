#include <gtest/gtest.h>

#include "console/conio.h"
#include "console/frontend.h"
#include "console/sjis.h"
#include "console/sjtext.h"

TEST(Sjis, LiteralBytes) {
    EXPECT_STREQ(SJ("未セーブデータです．"),
                 "\x96\xA2\x83\x5A\x81\x5B\x83\x75\x83\x66\x81\x5B\x83\x5E\x82\xC5\x82\xB7\x81\x44");
}
