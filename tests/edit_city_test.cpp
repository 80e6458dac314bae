#include "edit_screen.h"
#include "editors/edit.h"
#include "save/records.h"

using namespace zvtest;

namespace {

constexpr int CITY = 12;

class EditCity : public EditScreenTest {
  protected:
    void SetUp() override {
        EditScreenTest::SetUp();
        put_text(b2_rec(0) + B2_NAME, B2_NAME_SIZE, "岩城剛");
        put_text(b2_rec(399) + B2_NAME, B2_NAME_SIZE, "末席");
        put_text(b2_rec(41) + B2_NAME, B2_NAME_SIZE, "霧野ｱｶﾈ");
        uint8_t* r1 = c1_rec(CITY);
        uint8_t* r2 = c2_rec(CITY);
        put_text(r2 + C2_NAME, C2_NAME_SIZE, "緑浜");
        put_text(r2 + C2_KANA, C2_KANA_SIZE, "ﾐﾄﾞﾘﾊﾏ");
        put_u16(r1 + C1_GOVERNOR, 42);
        put_u16(r1 + C1_POPULATION, 1234);
        put_u32(r1 + C1_RESERVE, 70000);
        r1[C1_SUPPORT] = 8;
        put_u16(r2 + C2_DEVELOP_MAX, 600);
        put_u16(r1 + C1_DEVELOP, 500);
        r1[C1_FLOOD_CONTROL] = 100;
        put_u16(r2 + C2_COMMERCE_MAX, 999);
        put_u16(r1 + C1_COMMERCE, 10);
        put_u16(r1 + C1_DEFENSE, 77);
        r2[C2_MERCHANT] = 1;
    }
    con::Screen open() {
        call_with_keys("", [] { edit_city(CITY); });
        return con::screen();
    }
};

TEST_F(EditCity, DrawsTheWholeScreenAtOpening) {
    con::Screen s = open();
    const std::vector<std::string> want = {
        "",
        "",
        "",
        "    都市(ｶﾅ)： 緑浜（ﾐﾄﾞﾘﾊﾏ）",
        "    太守　  ： 霧野ｱｶﾈ",
        "    人口    ：  123400",
        "    予備兵  ：   70000",
        "    民忠    ：       8",
        "    開発MAX ：     600",
        "    開発　　：     500",
        "    治水　　：     100",
        "    商業MAX ：     999",
        "    商業　　：      10",
        "    防御　　：      77",
        "    商人　　： ○",
    };
    for (int y = 1; y <= 24; ++y)
        EXPECT_EQ(wline(s, y), y <= int(want.size()) ? want[y - 1] : "") << "line " << y;
    for (int y = 4; y <= 15; ++y)
        for (int x = 5; x <= 22; ++x)
            EXPECT_EQ(wattr(s, x, y), HW_WHITE) << x << ", " << y;
}

TEST_F(EditCity, GovernorShowsHisNameOrDashes) {
    struct Case {
        uint16_t governor;
        const char* shown;
    } cases[] = {
        {LINK_NONE, "    太守　  ：  －－－－"},
        {1, "    太守　  ： 岩城剛"},
        {400, "    太守　  ： 末席"},
        {0, "    太守　  ：  －－－－"},
        {401, "    太守　  ：  －－－－"},
        {0x8000, "    太守　  ：  －－－－"},
    };
    for (const Case& c : cases) {
        put_u16(c1_rec(CITY) + C1_GOVERNOR, c.governor);
        EXPECT_EQ(wline(open(), 5), c.shown) << "governor " << c.governor;
    }
}

TEST_F(EditCity, LargeNumbersShowInFull) {
    struct Case {
        uint16_t population;
        uint32_t reserve;
        const char* population_line;
        const char* reserve_line;
    } cases[] = {
        {0, 0, "    人口    ：     000", "    予備兵  ：       0"},
        {30000, 65536, "    人口    ： 3000000", "    予備兵  ：   65536"},
        {65535, 8000000, "    人口    ： 6553500", "    予備兵  ： 8000000"},
        {1, 4294967295u, "    人口    ：     100", "    予備兵  ： 4294967295"},
    };
    for (const Case& c : cases) {
        put_u16(c1_rec(CITY) + C1_POPULATION, c.population);
        put_u32(c1_rec(CITY) + C1_RESERVE, c.reserve);
        con::Screen s = open();
        EXPECT_EQ(wline(s, 6), c.population_line);
        EXPECT_EQ(wline(s, 7), c.reserve_line);
    }
}

TEST_F(EditCity, MerchantShowsItsMark) {
    struct Case {
        uint8_t merchant;
        const char* shown;
    } cases[] = {
        {0, "    商人　　： ×"},
        {1, "    商人　　： ○"},
        {2, "    商人　　： ？"},
        {255, "    商人　　： ？"},
    };
    for (const Case& c : cases) {
        c2_rec(CITY)[C2_MERCHANT] = c.merchant;
        EXPECT_EQ(wline(open(), 15), c.shown) << int(c.merchant);
    }
}

} // namespace
