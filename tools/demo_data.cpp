/*
 * Builds a made-up save file and a matching font file from a seed. The save starts as noise from
 * end to end; one set of city and general names is drawn for the whole file, and each slot planned
 * as saved then has its known fields laid over the noise. Each file has a single generator that
 * its steps share, so the order and number of draws are part of the result: one draw more or less
 * changes what comes after it.
 */
#include "tools/demo_data.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <set>

#include "console/sjtext.h"
#include "save/font.h"
#include "save/records.h"
#include "save/slots.h"

namespace demo {

// The SplitMix64 steps: the state moves on by a fixed odd amount, and the result is a scrambled
// copy of it. Any seed will do, zero included.
uint64_t Rng::next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Both ends are included: range(10, 100) is 10 plus a remainder of 91. The span is worked out in
// 64 bits, as 0 to 0xFFFFFFFF would wrap to a division by zero in 32. lo must not be above hi.
uint32_t Rng::range(uint32_t lo, uint32_t hi) {
    return lo + static_cast<uint32_t>(next() % (static_cast<uint64_t>(hi) - lo + 1));
}

namespace {

// A kanji and its reading in half-width katakana, both UTF-8.
struct Syllable {
    const char* kanji;
    const char* kana;
};

// With 18 first and 15 second kanji there are 270 city names. CITY_COUNT must not exceed that, or
// distinct_names would never finish.
const Syllable CITY_FIRST[] = {
    {"霧", "ﾑ"},  {"楓", "ﾌｳ"}, {"翠", "ｽｲ"},  {"蒼", "ｿｳ"}, {"朱", "ｼｭ"},  {"藍", "ﾗﾝ"},
    {"琥", "ｺ"},  {"碧", "ﾍｷ"}, {"黒", "ｺｸ"},  {"紅", "ｺｳ"}, {"銀", "ｷﾞﾝ"}, {"鷹", "ﾖｳ"},
    {"鶴", "ｶｸ"}, {"虎", "ｺ"},  {"竜", "ﾘｭｳ"}, {"桐", "ﾄｳ"}, {"梓", "ｼ"},   {"萩", "ｼｭｳ"},
};
const Syllable CITY_SECOND[] = {
    {"嶺", "ﾚｲ"}, {"港", "ｺｳ"}, {"郷", "ｷｮｳ"}, {"津", "ｼﾝ"},   {"原", "ｹﾞﾝ"},
    {"谷", "ｺｸ"}, {"関", "ｶﾝ"}, {"岡", "ｺｳ"},  {"城", "ｼﾞｮｳ"}, {"陵", "ﾘｮｳ"},
    {"浜", "ﾋﾝ"}, {"泉", "ｾﾝ"}, {"峡", "ｷｮｳ"}, {"台", "ﾀﾞｲ"},  {"塞", "ｻｲ"},
};

const Syllable FAMILY_ONE[] = {
    {"岳", "ｶﾞｸ"}, {"范", "ﾊﾝ"},   {"柯", "ｶ"},  {"蔡", "ｻｲ"}, {"鄭", "ﾃｲ"},  {"虞", "ｸﾞ"},
    {"杜", "ﾄ"},   {"秦", "ｼﾝ"},   {"燕", "ｴﾝ"}, {"卓", "ﾀｸ"}, {"房", "ﾎﾞｳ"}, {"雷", "ﾗｲ"},
    {"温", "ｵﾝ"},  {"葛", "ｶﾂ"},   {"霍", "ｶｸ"}, {"閻", "ｴﾝ"}, {"桓", "ｶﾝ"},  {"鮑", "ﾎｳ"},
    {"羊", "ﾖｳ"},  {"苗", "ﾋﾞｮｳ"}, {"戴", "ﾀｲ"}, {"湯", "ﾄｳ"}, {"梁", "ﾘｮｳ"}, {"甘", "ｶﾝ"},
};
const Syllable FAMILY_TWO[] = {
    {"欧陽", "ｵｳﾖｳ"}, {"東方", "ﾄｳﾎｳ"}, {"上官", "ｼﾞｮｳｶﾝ"}, {"南宮", "ﾅﾝｷｭｳ"}, {"西門", "ｾｲﾓﾝ"},
};
const Syllable GIVEN[] = {
    {"昭", "ｼｮｳ"}, {"泰", "ﾀｲ"},  {"彰", "ｼｮｳ"}, {"倫", "ﾘﾝ"}, {"翔", "ｼｮｳ"}, {"嵐", "ﾗﾝ"},
    {"峻", "ｼｭﾝ"}, {"碩", "ｾｷ"},  {"弘", "ｺｳ"},  {"邦", "ﾎｳ"}, {"烈", "ﾚﾂ"},  {"雄", "ﾕｳ"},
    {"輝", "ｷ"},   {"仁", "ｼﾞﾝ"}, {"義", "ｷﾞ"},  {"勇", "ﾕｳ"}, {"衡", "ｺｳ"},  {"晏", "ｱﾝ"},
    {"恭", "ｷｮｳ"}, {"遼", "ﾘｮｳ"}, {"凱", "ｶﾞｲ"}, {"徹", "ﾃﾂ"}, {"玄", "ｹﾞﾝ"}, {"岱", "ﾀｲ"},
    {"栄", "ｴｲ"},  {"湛", "ﾀﾝ"},  {"粛", "ｼｭｸ"}, {"叡", "ｴｲ"}, {"慎", "ｼﾝ"},
};

// Returns a reference into the pool itself, not a copy; general_name relies on this when it
// compares addresses. Adding an entry to a pool changes the data that a given seed yields.
template <typename T, size_t N> const T& pick(Rng& rng, const T (&pool)[N]) {
    return pool[rng.range(0, N - 1)];
}

// A name and its kana, as Shift-JIS bytes.
struct Name {
    // The part that distinct_names compares; two names may share their kana.
    std::string text;
    std::string kana;
};

std::string sjis(const std::string& utf8) {
    // Shift-JIS needs no more room than UTF-8 for these names: a kanji goes from 3 bytes to 2,
    // half-width kana from 3 to 1, and the blank stays 1.
    std::vector<char> out(utf8.size() + 1);
    size_t n = con::utf8_to_sjis(utf8.c_str(), out.data(), out.size());
    return std::string(out.data(), n);
}

Name city_name(Rng& rng) {
    const Syllable& a = pick(rng, CITY_FIRST);
    const Syllable& b = pick(rng, CITY_SECOND);
    return {sjis(std::string(a.kanji) + b.kanji), sjis(std::string(a.kana) + b.kana)};
}

// Two to four kanji: a family name of one or two, a given name of one or two.
Name general_name(Rng& rng) {
    // One name in ten gets a two-kanji family name.
    const Syllable& family = rng.range(0, 9) == 0 ? pick(rng, FAMILY_TWO) : pick(rng, FAMILY_ONE);
    std::string text = family.kanji, kana = std::string(family.kana) + " ";
    int given = rng.range(0, 2) == 0 ? 1 : 2;
    const Syllable* last = nullptr;
    for (int i = 0; i < given;) {
        const Syllable& g = pick(rng, GIVEN);
        // A repeat is drawn again without counting, so i moves on only when a kanji is added.
        if (&g == last) continue; // no doubled character
        text += g.kanji;
        kana += g.kana;
        last = &g;
        ++i;
    }
    return {sjis(text), sjis(kana)};
}

// Names that differ from each other: the same world in every slot.
template <typename MakeName> std::vector<Name> distinct_names(Rng& rng, int count, MakeName make) {
    std::vector<Name> names;
    std::set<std::string> seen;
    // A name already seen is dropped, but its draws are spent. make must be able to give count
    // different texts, or the loop does not end.
    while (static_cast<int>(names.size()) < count) {
        Name n = make(rng);
        if (seen.insert(n.text).second) names.push_back(n);
    }
    return names;
}

// Drawn once in make_save and only read by the slot writers. The position in each list is the
// record index in the slot's tables.
struct World {
    std::vector<Name> cities;
    std::vector<Name> generals;
};

// Text ended by a NUL; the field's bytes after the NUL keep their noise.
void put_text(uint8_t* field, const std::string& text) {
    // The field must have room for the text and its NUL. The longest general name these pools give
    // is 8 bytes, and the longest kana 6 + 1 + 6 = 13, so they need 9 and 14.
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = 0;
}

// Offsets of the seven tables inside a slot.
constexpr long C1_AT = SLOT_TABLES_OFFSET;
// Each table starts where the one before it ends, so the order of these lines is the layout of the
// slot.
constexpr long C2_AT = C1_AT + CITY_COUNT * C1_SIZE;
constexpr long BS_AT = C2_AT + CITY_COUNT * C2_SIZE;
constexpr long B1_AT = BS_AT + RULER_COUNT * BS_SIZE;
constexpr long B2_AT = B1_AT + GENERAL_COUNT * B1_SIZE;
constexpr long B3_AT = B2_AT + GENERAL_COUNT * B2_SIZE;
constexpr long ITEMS_AT = B3_AT + GENERAL_COUNT * B3_SIZE;
// Items take two bytes each and must end exactly at the slot's end; a wrong record size or count
// stops the build here.
static_assert(ITEMS_AT + ITEM_COUNT * 2 == SLOT_SIZE);

// These bits hold 0 to 6 for a present general and 7 for an absent one; the other status bits keep
// their noise.
constexpr uint16_t STATUS_LOW_BITS = 0x0007;
constexpr int FORMATION_BITS = 12, WEAPON_BITS = 6, SPECIAL_BITS = 32;
constexpr int SPECIALS_MAX = 6;
// Indices of two items that write_items gives an owner whenever a general is present.
constexpr int ITEM_WITH_GLYPH_1 = 13, ITEM_WITH_GLYPH_2 = 25;

// Sets `count` distinct bits of `width`, starting at bit `base`, over the noise of `word`.
uint32_t set_bits(Rng& rng, uint32_t word, int base, int width, int count) {
    // Width 32 has its own case because shifting a 32-bit value by 32 is undefined. Otherwise
    // width 6 at base 3 gives 0x3F << 3 = 0x1F8.
    uint32_t field = (width == 32 ? 0xFFFFFFFFu : ((1u << width) - 1)) << base;
    word &= ~field;
    // Counts only bits newly set and draws again on a repeat. count must not exceed width, or no
    // free bit is left and the loop never ends.
    for (int set = 0; set < count;) {
        uint32_t bit = 1u << (base + static_cast<int>(rng.range(0, width - 1)));
        if (word & bit) continue;
        word |= bit;
        ++set;
    }
    return word;
}

// Links in the slot count generals from 1, so index 0 is stored as 1; write_summary takes the 1
// off again.
uint16_t general_number(int index) {
    return static_cast<uint16_t>(index + 1);
}

// Fills one saved slot in place. It keeps references to the world, the plan and the generator,
// which must outlive it, and its draws move the caller's generator on.
class SlotWriter {
  public:
    SlotWriter(uint8_t* slot, const World& world, const SlotPlan& plan, Rng& rng)
        : slot_(slot), world_(world), plan_(plan), rng_(rng) {}

    // The order matters. choose_present comes first because the others pick from its list,
    // place_one_outside replaces a location that write_general has set, and write_summary reads
    // back the rulers that write_rulers stored.
    void write() {
        choose_present();
        for (int g = 0; g < GENERAL_COUNT; ++g)
            write_general(g);
        place_one_outside();
        write_rulers();
        for (int c = 0; c < CITY_COUNT; ++c)
            write_city(c);
        write_items();
        write_summary();
    }

  private:
    uint8_t* rec(long table, int size, int i) {
        return slot_ + table + static_cast<long>(i) * size;
    }

    // Shuffles all indices and keeps the first plan_.generals of them, so nobody is chosen twice.
    // The plan must not ask for more than GENERAL_COUNT. Sorting leaves the list in record order.
    void choose_present() {
        std::vector<int> order(GENERAL_COUNT);
        std::iota(order.begin(), order.end(), 0);
        shuffle(order);
        present_.assign(order.begin(), order.begin() + plan_.generals);
        std::sort(present_.begin(), present_.end());
        is_present_.assign(GENERAL_COUNT, false);
        for (int g : present_)
            is_present_[g] = true;
    }

    // Fisher-Yates from the back: each place swaps with itself or one before it. A list of none or
    // one draws nothing.
    template <typename T> void shuffle(std::vector<T>& v) {
        for (size_t i = v.size(); i > 1; --i)
            std::swap(v[i - 1], v[rng_.range(0, i - 1)]);
    }

    // Needs at least one present general: with none, size() - 1 wraps and the index falls outside
    // the list. Callers test for that first.
    uint16_t any_present() { return general_number(present_[rng_.range(0, present_.size() - 1)]); }

    // Absent generals get full records too; only the low status bits tell them apart.
    void write_general(int g) {
        uint8_t* p = rec(B1_AT, B1_SIZE, g);
        put_u16(p + B1_VALOR, static_cast<uint16_t>(rng_.range(0, 10000)));
        put_u16(p + B1_EXPERIENCE, static_cast<uint16_t>(rng_.range(0, 60000)));
        put_u16(p + B1_SOLDIERS, static_cast<uint16_t>(rng_.range(0, 150) * 100));
        uint16_t low = is_present_[g] ? static_cast<uint16_t>(rng_.range(0, 6)) : STATUS_LOW_BITS;
        put_u16(p + B1_STATUS,
                static_cast<uint16_t>((get_u16(p + B1_STATUS) & ~STATUS_LOW_BITS) | low));
        for (int f : {B1_WAR, B1_INTEL, B1_POLITICS, B1_CHARM})
            put_u8(p + f, static_cast<uint8_t>(rng_.range(10, 100)));
        put_u8(p + B1_TRAINING, static_cast<uint8_t>(rng_.range(0, 100)));
        put_u8(p + B1_MORALE, static_cast<uint8_t>(rng_.range(0, 100)));
        put_u8(p + B1_LOYALTY, static_cast<uint8_t>(rng_.range(30, 100)));
        // One general in forty gets a location above CITY_COUNT, which is no city; the others get
        // a city number counted from 1.
        bool outside = rng_.range(0, 39) == 0;
        put_u8(p + B1_LOCATION, static_cast<uint8_t>(outside ? rng_.range(CITY_COUNT + 1, 255)
                                                             : rng_.range(1, CITY_COUNT)));
        int specials = static_cast<int>(rng_.range(0, SPECIALS_MAX));
        // Starts from 0, not from the noise, since the 32 special bits fill the whole word.
        put_u32(p + B1_SPECIALS, set_bits(rng_, 0, 0, SPECIAL_BITS, specials));

        uint8_t* q = rec(B2_AT, B2_SIZE, g);
        put_text(q + B2_NAME, world_.generals[g].text);
        put_text(q + B2_KANA, world_.generals[g].kana);
        int formations = static_cast<int>(rng_.range(0, 5));
        put_u16(q + B2_FORMATIONS,
                static_cast<uint16_t>(set_bits(rng_, get_u16(q + B2_FORMATIONS), FORMATION_BIT_BASE,
                                               FORMATION_BITS, formations)));

        put_u8(rec(B3_AT, B3_SIZE, g) + B3_VIGOR, static_cast<uint8_t>(rng_.range(0, 100)));
    }

    // At least one present general stands in no city.
    void place_one_outside() {
        if (present_.empty()) return;
        int g = present_[rng_.range(0, present_.size() - 1)];
        put_u8(rec(B1_AT, B1_SIZE, g) + B1_LOCATION, static_cast<uint8_t>(rng_.range(48, 255)));
    }

    void write_rulers() {
        // These are indices of ruler records, not save slots. The first plan_.rulers after the
        // shuffle get a ruler, which scatters them over the table.
        std::vector<int> slots(RULER_COUNT);
        std::iota(slots.begin(), slots.end(), 0);
        shuffle(slots);
        // A shuffled copy handed out one by one, so no general heads two records. The plan must
        // not have more rulers than present generals.
        std::vector<int> heads = present_;
        shuffle(heads);
        std::vector<bool> ruled(RULER_COUNT, false);
        for (int k = 0; k < plan_.rulers; ++k)
            ruled[slots[k]] = true;
        int next_head = 0, last_ruled = -1;
        for (int r = 0; r < RULER_COUNT; ++r) {
            uint8_t* p = rec(BS_AT, BS_SIZE, r);
            uint16_t head = ruled[r] ? general_number(heads[next_head++]) : LINK_NONE;
            put_u16(p + BS_RULER_GENERAL, head);
            int weapons = static_cast<int>(rng_.range(0, 3));
            put_u16(p + BS_WEAPONS,
                    static_cast<uint16_t>(set_bits(rng_, get_u16(p + BS_WEAPONS), WEAPON_BIT_BASE,
                                                   WEAPON_BITS, weapons)));
            put_u16(p + BS_FAME, static_cast<uint16_t>(rng_.range(0, 1000)));
            // A record without a ruler has no advisor, and one in four of the others has none
            // either.
            bool none = !ruled[r] || rng_.range(0, 3) == 0;
            put_u16(p + BS_ADVISOR, none ? LINK_NONE : any_present());
            put_u32(p + BS_GOLD, rng_.range(0, 300) * 1000 + rng_.range(0, 999));
            put_u32(p + BS_FOOD, rng_.range(0, 3000) * 1000);
            if (ruled[r]) last_ruled = r;
        }
        // Some ruler always has no advisor.
        if (last_ruled >= 0) put_u16(rec(BS_AT, BS_SIZE, last_ruled) + BS_ADVISOR, LINK_NONE);
    }

    void write_city(int c) {
        uint8_t* p = rec(C1_AT, C1_SIZE, c);
        put_u32(p + C1_RESERVE, rng_.range(0, 4000) * 100);
        // City 0 never has a governor, and about one in five of the others has none. The empty
        // test keeps any_present from being called with nobody to pick.
        bool none = present_.empty() || c == 0 || rng_.range(0, 4) == 0;
        put_u16(p + C1_GOVERNOR, none ? LINK_NONE : any_present());
        put_u16(p + C1_POPULATION, static_cast<uint16_t>(rng_.range(50, 12000)));
        put_u16(p + C1_DEFENSE, static_cast<uint16_t>(rng_.range(0, 999)));
        // The limits are drawn before the values so that no value exceeds its own: a limit of 300
        // allows 0 to 300. The values go to one table, the limits to the other.
        uint16_t develop_max = static_cast<uint16_t>(rng_.range(100, 999));
        uint16_t commerce_max = static_cast<uint16_t>(rng_.range(100, 999));
        put_u16(p + C1_DEVELOP, static_cast<uint16_t>(rng_.range(0, develop_max)));
        put_u16(p + C1_COMMERCE, static_cast<uint16_t>(rng_.range(0, commerce_max)));
        put_u8(p + C1_FLOOD_CONTROL, static_cast<uint8_t>(rng_.range(0, 100)));
        put_u8(p + C1_SUPPORT, static_cast<uint8_t>(rng_.range(0, 100)));

        uint8_t* q = rec(C2_AT, C2_SIZE, c);
        put_text(q + C2_NAME, world_.cities[c].text);
        put_text(q + C2_KANA, world_.cities[c].kana);
        put_u16(q + C2_DEVELOP_MAX, develop_max);
        put_u16(q + C2_COMMERCE_MAX, commerce_max);
        put_u8(q + C2_MERCHANT, static_cast<uint8_t>(rng_.range(0, 1)));
    }

    void write_items() {
        uint8_t* p = slot_ + ITEMS_AT;
        for (int k = 0; k < ITEM_COUNT; ++k) {
            // Item 0 never has an owner. The two fixed items skip the draw; each other item is
            // owned three times in five.
            bool owned = !present_.empty() && (k == ITEM_WITH_GLYPH_1 || k == ITEM_WITH_GLYPH_2 ||
                                               (k != 0 && rng_.range(0, 4) < 3));
            put_u16(p + 2 * k, owned ? any_present() : LINK_NONE);
        }
    }

    void write_summary() {
        // Never zero, as make_save marks an unsaved slot by year 0.
        put_u16(slot_ + SUMMARY_YEAR, static_cast<uint16_t>(rng_.range(189, 250)));
        put_u8(slot_ + SUMMARY_MONTH, static_cast<uint8_t>(rng_.range(1, 12)));
        put_u8(slot_ + SUMMARY_SCENARIO, static_cast<uint8_t>(rng_.range(1, 6)));
        // The player's ruler: the first present ruler, or any general when there is none.
        int who = static_cast<int>(rng_.range(0, GENERAL_COUNT - 1));
        // Takes the first record in table order that has a ruler, so the summary names the same
        // general as the tables.
        for (int r = 0; r < RULER_COUNT; ++r) {
            uint16_t head = get_u16(rec(BS_AT, BS_SIZE, r) + BS_RULER_GENERAL);
            if (head == LINK_NONE) continue;
            who = head - 1;
            break;
        }
        put_text(slot_ + SUMMARY_NAME, world_.generals[who].text);
    }

    // Points into the file's buffer, which must not be resized while the slot is written.
    uint8_t* slot_;
    const World& world_;
    const SlotPlan& plan_;
    Rng& rng_;
    std::vector<int> present_;
    std::vector<bool> is_present_;
};

// 5 x 7 digits, one row per byte, the leftmost dot in bit 4.
const uint8_t DIGITS[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

constexpr int GLYPH_ROWS = 16;
// Columns count from the left edge: the tens fill 2 to 6, the units 9 to 13, both in rows 3 to 9,
// so the seed row stays clear of them.
constexpr int DIGIT_TOP = 3, TENS_LEFT = 2, UNITS_LEFT = 9, SEED_ROW = 12;

// Glyph i: a frame, the record number in two digits, and a row of seeded dots.
void draw_glyph(uint8_t* pattern, int i, Rng& rng) {
    // One 16-bit word per row, with the leftmost dot in bit 15.
    uint16_t rows[GLYPH_ROWS];
    rows[0] = rows[GLYPH_ROWS - 1] = 0xFFFF;
    for (int r = 1; r < GLYPH_ROWS - 1; ++r)
        rows[r] = 0x8001;
    for (int r = 0; r < 7; ++r) {
        // Column c is bit 15 - c and a digit's left dot is bit 4, hence a shift of 11 - c: 9 for
        // the tens, which puts 0x1F at 0x3E00. i must stay below 100, as DIGITS has ten entries.
        rows[DIGIT_TOP + r] |= static_cast<uint16_t>(DIGITS[i / 10][r] << (11 - TENS_LEFT));
        rows[DIGIT_TOP + r] |= static_cast<uint16_t>(DIGITS[i % 10][r] << (11 - UNITS_LEFT));
    }
    // The mask lets through seven separate dots and never touches bits 15 and 0, where the frame
    // is.
    rows[SEED_ROW] |= static_cast<uint16_t>(rng.next() & 0x5554);
    for (int r = 0; r < GLYPH_ROWS; ++r) {
        // High byte first, so the left eight dots of a row come first.
        pattern[2 * r] = static_cast<uint8_t>(rows[r] >> 8);
        pattern[2 * r + 1] = static_cast<uint8_t>(rows[r]);
    }
}

bool write_bytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a late write error shows in the test below. A
    // file that could not be opened fails there too.
    out.close();
    return !out.fail();
}

} // namespace

std::vector<uint8_t> make_save(uint32_t seed) {
    Rng rng(seed);
    // Noise goes everywhere first, so bytes that no writer sets hold arbitrary values instead of
    // zeros.
    std::vector<uint8_t> file(SAVE_FILE_SIZE);
    for (uint8_t& b : file)
        b = static_cast<uint8_t>(rng.next());
    World world;
    world.cities = distinct_names(rng, CITY_COUNT, city_name);
    world.generals = distinct_names(rng, GENERAL_COUNT, general_name);
    for (int s = 0; s < SLOT_COUNT; ++s) {
        uint8_t* slot = file.data() + FILE_HEAD_SIZE + s * SLOT_SIZE;
        // An unsaved slot keeps its noise, and only the zero year marks it as empty.
        if (!SLOT_PLAN[s].saved) {
            put_u16(slot + SUMMARY_YEAR, 0);
            continue;
        }
        SlotWriter(slot, world, SLOT_PLAN[s], rng).write();
    }
    return file;
}

std::vector<uint8_t> make_font(uint32_t seed) {
    // The complement is taken in 64 bits, so the upper half is all ones. No 32-bit seed starts
    // make_save from such a state: seed 1 gives 0xFFFFFFFFFFFFFFFE here.
    Rng rng(~static_cast<uint64_t>(seed));
    std::vector<uint8_t> font(FONT_RECORDS * FONT_RECORD_SIZE);
    for (int i = 0; i < FONT_RECORDS; ++i)
        draw_glyph(font.data() + i * FONT_RECORD_SIZE, i, rng);
    return font;
}

bool write_files(const std::string& folder, uint32_t seed) {
    std::error_code ec;
    // A folder that already exists is fine. A failure to create it is not reported here but shows
    // when the first file cannot be opened.
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path dir(folder);
    // If the save cannot be written, the font is not tried and an older one stays as it was.
    return write_bytes(dir / "SAVEDATA.ZV", make_save(seed)) &&
           write_bytes(dir / "FONT.ZV", make_font(seed));
}

} // namespace demo
