// The user-defined glyphs: registration from the font file, blanking at every end, display.
#include <gtest/gtest.h>

#include <cstring>

#include "console/conio.h"
#include "console/frontend.h"
#include "harness.h"
#include "save/font.h"
#include "save/names.h"
#include "save/records.h"

namespace {

using zvtest::ScratchDir;

// Equals 12 + 10 * 35996, where 12 and 35996 are the head and the slot length that save_file()
// fills by.
constexpr size_t SAVE_BYTES = 359972;
constexpr size_t FONT_BYTES = 92 * 32;
constexpr size_t PATTERN_BYTES = 32;

// Byte b of font record i: never 0, and byte 0 tells the records apart.
uint8_t font_byte(size_t record, size_t b) {
    // The largest value is 91 + 1 + 31 * 3 = 185, so the sum never wraps to 0 and never equals the
    // 0xFF that font_file() puts after the records.
    return static_cast<uint8_t>(record + 1 + b * 3);
}

// A font file of `size` bytes; bytes after the 92 records are 0xFF.
std::vector<uint8_t> font_file(size_t size) {
    std::vector<uint8_t> f(size, 0xFF);
    // Both bounds matter: a short file stops inside a record, a long one keeps its 0xFF tail. With
    // size 40, byte 39 is byte 7 of record 1, so 1 + 1 + 21 = 23.
    for (size_t i = 0; i < size && i < FONT_BYTES; ++i)
        f[i] = font_byte(i / PATTERN_BYTES, i % PATTERN_BYTES);
    return f;
}

std::array<uint8_t, PATTERN_BYTES> record_pattern(size_t record) {
    std::array<uint8_t, PATTERN_BYTES> p{};
    for (size_t b = 0; b < PATTERN_BYTES; ++b)
        p[b] = font_byte(record, b);
    return p;
}

// A save file with slot 0 saved (its year, at file offset 12, non-zero).
std::vector<uint8_t> save_file() {
    std::vector<uint8_t> s(SAVE_BYTES, 0);
    s[12] = 0xC8;
    s[13] = 0x00;
    // Starts at 14 to leave the year alone and stops at the end of slot 0; the bytes of the later
    // slots stay 0.
    for (size_t i = 14; i < 12 + 35996; ++i)
        s[i] = static_cast<uint8_t>(i * 7);
    return s;
}

// The glyph store cell of a JIS code, as the test knows the store: rows 0x76-0x77.
const con::Glyph& glyph(const con::Screen& s, uint16_t jis) {
    // The reference points into the screen passed in, so that screen must outlive it.
    return s.glyphs[con::glyph_slot(jis)];
}

int registered_count(const con::Screen& s) {
    int n = 0;
    // Walks the whole store, so a glyph registered under a wrong code also shows in the count.
    for (const con::Glyph& g : s.glyphs)
        n += g.registered ? 1 : 0;
    return n;
}

// Looks at the pattern only; a cell that was never registered can pass too, so callers also check
// `registered`.
bool blank(const con::Glyph& g) {
    for (uint8_t b : g.pattern)
        if (b != 0) return false;
    return true;
}

// The 92 codes in JIS, as the service gets them: 0x7621-0x765F, then 0x7663-0x767F.
std::vector<uint16_t> glyph_jis_codes() {
    // The order is that of the font records: 63 codes, then 29, so codes[62] is 0x765F and
    // codes[63] is 0x7663.
    std::vector<uint16_t> codes;
    for (uint16_t j = 0x7621; j <= 0x765F; ++j)
        codes.push_back(j);
    for (uint16_t j = 0x7663; j <= 0x767F; ++j)
        codes.push_back(j);
    return codes;
}

// Open file descriptors of this process.
long open_files() {
    // Listing the folder itself holds a descriptor, which is counted as well. Only the difference
    // between two calls means anything.
    std::filesystem::directory_iterator fds("/proc/self/fd");
    return std::distance(begin(fds), end(fds));
}

struct Folder {
    ScratchDir dir;
    explicit Folder(const std::vector<uint8_t>* font, const char* font_name = "FONT.ZV",
                    bool with_save = true) {
        // A null pointer leaves the font file out, while an empty vector creates a file of 0
        // bytes; FontMissing and FileSizes need these two apart.
        if (font != nullptr) zvtest::write_file(dir.file(font_name), *font);
        if (with_save) zvtest::write_file(dir.file("SAVEDATA.ZV"), save_file());
    }
};

} // namespace

TEST(FontLoad, EachRecordUnderItsCode) {
    std::vector<uint8_t> font = font_file(FONT_BYTES);
    Folder f(&font);
    zvtest::RunResult r = zvtest::run_zvedit(f.dir.path(), "Esc");
    // front() on an empty vector is undefined, so a run that ended before reading a key must stop
    // the test here.
    ASSERT_FALSE(r.frames.empty());
    const con::Screen& s = r.frames.front(); // the slot menu, after start-up

    struct Case {
        int record;
        uint16_t sjis;
        uint16_t jis;
    };
    // Takes both ends of each run of codes. For these trail bytes the JIS cell is the trail byte
    // less 0x7E: 0xDD gives 0x5F, and 0xE1 gives 0x63 across the gap.
    const Case cases[] = {
        {0, 0xEB9F, 0x7621},  {1, 0xEBA0, 0x7622},  {41, 0xEBC8, 0x764A}, {62, 0xEBDD, 0x765F},
        {63, 0xEBE1, 0x7663}, {86, 0xEBF8, 0x767A}, {90, 0xEBFC, 0x767E}, {91, 0xEBFD, 0x767F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        EXPECT_EQ(font_code(c.record), c.sjis);
        EXPECT_EQ(con::sjis_to_jis(c.sjis), c.jis);
        EXPECT_TRUE(glyph(s, c.jis).registered);
        EXPECT_EQ(glyph(s, c.jis).pattern, record_pattern(c.record));
    }
    // The three codes between the runs get nothing, and nothing else is registered.
    for (uint16_t jis : {0x7660, 0x7661, 0x7662})
        EXPECT_FALSE(glyph(s, jis).registered) << jis;
    EXPECT_EQ(registered_count(s), 92);
    std::vector<uint16_t> codes = glyph_jis_codes();
    for (size_t i = 0; i < codes.size(); ++i)
        EXPECT_EQ(glyph(s, codes[i]).pattern, record_pattern(i)) << "record " << i;
    // The notice is gone and the title is written in plain white, not blinking.
    EXPECT_EQ(zvtest::line(s, 0).rfind("ZORVAN", 0), 0u);
    EXPECT_EQ(con::hw_attr(s, 0, 0) & con::HW_BLINK, 0);
}

TEST(FontLoad, FileSizes) {
    struct Case {
        const char* what;
        size_t size;
        size_t whole_records;
    };
    // A record counts only when all 32 bytes are there: 2943 bytes hold 91 records and 31 bytes
    // over, and 40 bytes hold one and 8 over. The part record must come out blank, not half
    // filled.
    const Case cases[] = {
        {"longer than 92 records", FONT_BYTES + 100, 92},
        {"exactly 92 records", FONT_BYTES, 92},
        {"one byte short", FONT_BYTES - 1, 91},
        {"one record and a part", 40, 1},
        {"empty", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> font = font_file(c.size);
        Folder f(&font);
        zvtest::RunResult r = zvtest::run_zvedit(f.dir.path(), "Esc");
        ASSERT_FALSE(r.frames.empty());
        const con::Screen& s = r.frames.front();
        // The count stays 92 whatever the size, because records the file lacks are still
        // registered, with an all-zero pattern.
        EXPECT_EQ(registered_count(s), 92);
        std::vector<uint16_t> codes = glyph_jis_codes();
        for (size_t i = 0; i < codes.size(); ++i) {
            const con::Glyph& g = glyph(s, codes[i]);
            if (i < c.whole_records)
                EXPECT_EQ(g.pattern, record_pattern(i)) << "record " << i;
            else
                EXPECT_TRUE(g.registered && blank(g)) << "record " << i;
        }
    }
}

TEST(FontLoad, FileNameInAnyCase) {
    for (const char* name : {"font.zv", "FONT.ZV", "Font.Zv"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> font = font_file(FONT_BYTES);
        // A new scratch folder on each pass, so only one spelling of the name exists when the
        // program looks for it.
        Folder f(&font, name);
        zvtest::RunResult r = zvtest::run_zvedit(f.dir.path(), "Esc");
        ASSERT_FALSE(r.frames.empty());
        EXPECT_EQ(glyph(r.frames.front(), 0x7621).pattern, record_pattern(0));
    }
}

// Calls set_font() and clear_font() directly, since the state of fontdat between the two can't be
// seen from a whole run.
TEST(FontLoad, ReadsOnlyTheRecordsAndClosesAtShutdown) {
    std::vector<uint8_t> font = font_file(FONT_BYTES + 64);
    Folder f(&font);
    set_file_folder(f.dir.path().c_str());
    con::reset_screen();
    // Taken before set_font() as the base for both later counts: one more while the font is
    // loaded, the same again after clear_font().
    long before = open_files();
    set_font();
    ASSERT_NE(fontdat, nullptr);
    // The file has 3008 bytes, so a position of 2944 shows that reading stopped after the 92
    // records and not at the end of the file.
    EXPECT_EQ(std::ftell(fontdat), static_cast<long>(FONT_BYTES));
    EXPECT_EQ(open_files(), before + 1);
    clear_font();
    EXPECT_EQ(fontdat, nullptr);
    EXPECT_EQ(open_files(), before);
}

TEST(FontShutdown, AllBlankAtEveryEnd) {
    struct Case {
        const char* what;
        bool with_save;
        const char* script;
        int status;
        std::string out;
    };
    // The second case has no keys because start-up must fail before reading one; a read would end
    // the run with the status for a spent script instead.
    const Case cases[] = {
        {"normal end", true, "Esc", EXIT_NORMAL, ""},
        {"save file missing", false, "", EXIT_STARTUP_FAILURE,
         "\n" + std::string("SAVEDATA.ZV") + " fopen\x8E\xB8\x94\x73\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> font = font_file(FONT_BYTES);
        Folder f(&font, "FONT.ZV", c.with_save);
        zvtest::RunResult r = zvtest::run_zvedit(f.dir.path(), c.script);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(zvtest::original_lines(r.stdout_text), c.out);
        // The final screen is used because a failed start-up leaves no frames. The font file has
        // no zero byte, so blank patterns here can't have come from loading it.
        const con::Screen& s = r.final_screen;
        for (uint16_t jis : glyph_jis_codes())
            EXPECT_TRUE(glyph(s, jis).registered && blank(glyph(s, jis))) << std::hex << jis;
        EXPECT_EQ(registered_count(s), 92);
        EXPECT_TRUE(s.fkey_line);
    }
}

TEST(FontMissing, EndsAtOnceLeavingTheSaveFileAlone) {
    Folder f(nullptr);
    std::vector<uint8_t> before = zvtest::read_file(f.dir.file("SAVEDATA.ZV"));
    zvtest::RunResult r = zvtest::run_zvedit(f.dir.path(), "Esc");
    EXPECT_EQ(r.status, EXIT_STARTUP_FAILURE);
    EXPECT_EQ(zvtest::original_lines(r.stdout_text), "\nFONT.ZV open error\n");
    // Esc was on offer, so 0 shows that the program ended without waiting for a key.
    EXPECT_EQ(r.keys_read, 0u);
    EXPECT_EQ(zvtest::read_file(f.dir.file("SAVEDATA.ZV")), before);
    const con::Screen& s = r.final_screen;
    EXPECT_EQ(registered_count(s), 0);
    EXPECT_FALSE(s.fkey_line); // nothing is undone on this path
    // The blinking notice stays on screen at the top left.
    EXPECT_EQ(zvtest::line(s, 0).rfind("フォント読み込み中．．．", 0), 0u);
    EXPECT_NE(con::hw_attr(s, 0, 0) & con::HW_BLINK, 0);
    // The notice is 12 full-width characters, 24 columns, so column 23 is its last and column 24
    // the first that must not blink.
    EXPECT_NE(con::hw_attr(s, 0, 23) & con::HW_BLINK, 0);
    EXPECT_EQ(con::hw_attr(s, 0, 24) & con::HW_BLINK, 0);
}

TEST(UserFont, RegistersUnderTheJisCode) {
    struct Case {
        uint16_t sjis;
        uint16_t jis; // 0: the code names no user-defined character and nothing is stored
    };
    // The rejected codes are a single byte and two double-byte ones outside rows 0x76-0x77;
    // 0xEA9F, for one, falls in row 0x74.
    const Case cases[] = {
        {0xEB9F, 0x7621}, {0xEBDD, 0x765F}, {0xEBE1, 0x7663},
        {0xEBFD, 0x767F}, // one past the trail-byte range, registered like the others
        {0xEC40, 0x7721}, {0x0041, 0},      {0x8140, 0},
        {0xEA9F, 0},
    };
    // Two head bytes come before the 32 of the pattern. The pattern runs from 0x80 to 0x9F without
    // repeats, so a head byte stored by mistake or a changed order fails the comparison.
    uint8_t block[34] = {0xAA, 0xBB};
    for (int b = 0; b < 32; ++b)
        block[2 + b] = static_cast<uint8_t>(0x80 | b);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sjis);
        // Clears the glyphs of the previous case, so the counts of 0 and 1 below belong to this
        // code alone.
        con::reset_screen();
        pc98putuserfont(c.sjis, block);
        const con::Screen& s = con::screen();
        if (c.jis == 0) {
            EXPECT_EQ(registered_count(s), 0);
            continue;
        }
        EXPECT_EQ(registered_count(s), 1);
        const con::Glyph& g = glyph(s, c.jis);
        EXPECT_TRUE(g.registered);
        EXPECT_EQ(std::memcmp(g.pattern.data(), block + 2, 32), 0); // the pattern, in order
    }
}

TEST(UserFont, ShownAsMarkOrBlank) {
    struct Case {
        const char* what;
        bool register_it;
        uint8_t pattern_byte;
        const char* shown; // item 13, which holds 0xEBC8, printed at the top left
    };
    const Case cases[] = {
        {"registered pattern", true, 0x3C, "青〓の剣　　 "},
        {"registered blank", true, 0x00, "青  の剣　　 "},
        {"never registered", false, 0x00, "青  の剣　　 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        con::reset_screen();
        textmode(0);
        uint8_t block[34] = {};
        // Byte 17 of the pattern, after the two head bytes. One non-zero byte in the middle is
        // enough to get the mark.
        block[2 + 17] = c.pattern_byte;
        if (c.register_it) pc98putuserfont(0xEBC8, block);
        gotoxy(1, 1);
        cputs(item[13]);
        // Lengths are in UTF-8 bytes, not columns. The mark and the two spaces both fill two
        // columns, so the rest of the name stays in place.
        EXPECT_EQ(zvtest::line(con::screen(), 0).substr(0, std::strlen(c.shown)), c.shown);
    }
}
