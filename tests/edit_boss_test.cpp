#include "edit_screen.h"
#include "editors/edit.h"
#include "save/records.h"

using namespace zvtest;

namespace {

constexpr int RULER = 3;

class EditBoss : public EditScreenTest {
  protected:
    void SetUp() override {
        EditScreenTest::SetUp();
        put_text(b2_rec(0) + B2_NAME, B2_NAME_SIZE, "岩城剛");
        put_text(b2_rec(399) + B2_NAME, B2_NAME_SIZE, "末席");
        uint8_t* lord = b2_rec(4);
        put_text(lord + B2_NAME, B2_NAME_SIZE, "霧野朱音");
        put_text(lord + B2_KANA, B2_KANA_SIZE, "ｷﾘﾉｱｶﾈ");
        put_text(b2_rec(8) + B2_NAME, B2_NAME_SIZE, "鷺坂");
        uint8_t* r = bs_rec(RULER);
        put_u16(r + BS_RULER_GENERAL, 5);
        put_u16(r + BS_ADVISOR, 9);
        put_u16(r + BS_FAME, 1000);
        put_u32(r + BS_GOLD, 123456);
        put_u32(r + BS_FOOD, 3000000);
        // weapons 0 and 4, plus bits 0 and 15 that are no weapon
        put_u16(r + BS_WEAPONS, 0x0040 | 0x0400 | 0x0001 | 0x8000);
    }
    con::Screen open() {
        call_with_keys("", [] { edit_boss(RULER); });
        return con::screen();
    }
};

TEST_F(EditBoss, DrawsTheWholeScreenAtOpening) {
    con::Screen s = open();
    const std::vector<std::string> want = {
        "",
        "",
        "",
        "    名前(ｶﾅ)  ： 霧野朱音（ｷﾘﾉｱｶﾈ    ）",
        "",
        "    参謀　    ： 鷺坂",
        "",
        "    名声ﾎﾟｲﾝﾄ ：    1000",
        "",
        "    金　      ：  123456",
        "",
        "    兵糧      ： 3000000",
        "",
        "    所持兵器  ： 戦車     筒袖鎧   連弩",
        "                 強化騎兵 楼船     発石車",
    };
    for (int y = 1; y <= 24; ++y)
        EXPECT_EQ(wline(s, y), y <= int(want.size()) ? want[y - 1] : "") << "line " << y;
    for (int y = 4; y <= 12; y += 2)
        for (int x = 5; x <= 24; ++x)
            EXPECT_EQ(wattr(s, x, y), HW_WHITE) << x << ", " << y;
}

TEST_F(EditBoss, WeaponCellsAreWhiteWhenOwnedAndBlueWhenNot) {
    for (int owned = -1; owned < 6; ++owned) {
        uint16_t others = 0xF03F; // every bit that is no weapon
        put_u16(bs_rec(RULER) + BS_WEAPONS, owned < 0 ? others : others | 0x0040 << owned);
        con::Screen s = open();
        for (int k = 0; k < 6; ++k) {
            int x = 18 + 9 * (k % 3), y = 14 + k / 3;
            uint8_t want = k == owned ? HW_WHITE : HW_BLUE;
            for (int c = 0; c < 9; ++c)
                EXPECT_EQ(wattr(s, x + c, y), want) << "owned " << owned << " cell " << k;
        }
    }
}

TEST_F(EditBoss, AdvisorShowsHisNameOrDashes) {
    struct Case {
        uint16_t advisor;
        const char* shown;
    } cases[] = {
        {LINK_NONE, "    参謀　    ： －－－－"}, {1, "    参謀　    ： 岩城剛"},
        {400, "    参謀　    ： 末席"},           {0, "    参謀　    ： －－－－"},
        {401, "    参謀　    ： －－－－"},
    };
    for (const Case& c : cases) {
        put_u16(bs_rec(RULER) + BS_ADVISOR, c.advisor);
        EXPECT_EQ(wline(open(), 6), c.shown) << "advisor " << c.advisor;
    }
}

TEST_F(EditBoss, RulerWhoNamesNoGeneralShowsDashes) {
    for (uint16_t number : {uint16_t(0), uint16_t(401), LINK_NONE}) {
        put_u16(bs_rec(RULER) + BS_RULER_GENERAL, number);
        EXPECT_EQ(wline(open(), 4), "    名前(ｶﾅ)  ： －－－－（          ）") << number;
    }
}

TEST_F(EditBoss, LargeAmountsShowInFull) {
    struct Case {
        uint16_t fame;
        uint32_t gold, food;
        const char *fame_line, *gold_line, *food_line;
    } cases[] = {
        {0, 0, 65536, "    名声ﾎﾟｲﾝﾄ ：       0", "    金　      ：       0",
         "    兵糧      ：   65536"},
        {65535, 3000001, 4294967295u, "    名声ﾎﾟｲﾝﾄ ：    65535", "    金　      ： 3000001",
         "    兵糧      ： 4294967295"},
    };
    for (const Case& c : cases) {
        uint8_t* r = bs_rec(RULER);
        put_u16(r + BS_FAME, c.fame);
        put_u32(r + BS_GOLD, c.gold);
        put_u32(r + BS_FOOD, c.food);
        con::Screen s = open();
        EXPECT_EQ(wline(s, 8), c.fame_line);
        EXPECT_EQ(wline(s, 10), c.gold_line);
        EXPECT_EQ(wline(s, 12), c.food_line);
    }
}

} // namespace
