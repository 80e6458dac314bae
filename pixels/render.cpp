/*
 * Draws a text screen as dots, cell by cell. cell_rows finds a character's shape in the font or
 * among the screen's user-defined patterns, paint_cell applies the attributes and the cursor, and
 * put_cell copies the result into the frame. The blink phase comes from the caller, as nothing
 * here keeps time; cell_blinks and screen_blinks tell whether a change of phase can alter the
 * picture. drawable_code_points lists the characters a font must supply for these screens.
 */
#include "pixels/render.h"

#include <algorithm>
#include <memory>

#include "console/jis_table.h"
#include "console/sjis.h"
#include "console/utf8.h"

namespace pix {
namespace {

constexpr uint8_t ALL_DOTS = 0xFF;
constexpr uint8_t LEFT_DOT = 0x80;
constexpr int UNDERLINE_ROW = CELL_H - 1;
constexpr int COLOUR_MASK = 0x07;
constexpr uint8_t GUN_ON = 0xFF; // a digital colour gun is fully on or off

// A hollow box for a character the font lacks.
constexpr std::array<uint16_t, UNI_ROWS> missing_box() {
    // The box's sides are dots 1 and 14 of rows 2 to 13, closed by full lines at rows 2 and 13;
    // the outer rows stay blank.
    std::array<uint16_t, UNI_ROWS> rows{};
    for (int r = 2; r < UNI_ROWS - 2; ++r)
        rows[r] = 0x4002;
    rows[2] = rows[UNI_ROWS - 3] = 0x7FFE;
    return rows;
}

// Still null when the font lacks the replacement character too; callers then draw missing_box.
const UniGlyph* glyph_or_replacement(const Unifont& font, char32_t cp) {
    const UniGlyph* g = unifont_glyph(font, cp);
    return g != nullptr ? g : unifont_glyph(font, con::REPLACEMENT_CHARACTER);
}

// A two-cell character as 16-dot rows: a user-defined pattern, or the font's glyph.
std::array<uint16_t, UNI_ROWS> wide_rows(const con::Screen& s, const Unifont& font, int line,
                                         int left_col, uint16_t jis) {
    std::array<uint16_t, UNI_ROWS> rows{};
    // A user-defined code does not fall back to the font: with no pattern for it, the character is
    // blank.
    if (con::glyph_slot(jis) >= 0) {
        if (const con::Glyph* g = con::glyph_for(s, jis))
            for (int r = 0; r < UNI_ROWS; ++r)
                rows[r] = static_cast<uint16_t>(g->pattern[r * 2] << 8 | g->pattern[r * 2 + 1]);
        return rows;
    }
    const UniGlyph* g = glyph_or_replacement(font, con::cell_code_point(s, line, left_col));
    if (g == nullptr) return missing_box();
    // A half-width glyph fills bits 15 to 8; shifting it right by 4 centres it in the 16 dots.
    int centre = g->width == UNI_NARROW ? (UNI_WIDE - UNI_NARROW) / 2 : 0;
    for (int r = 0; r < UNI_ROWS; ++r)
        rows[r] = static_cast<uint16_t>(g->rows[r] >> centre);
    return rows;
}

// A full-width glyph in one cell keeps a dot where either of two neighbouring dots is set.
uint8_t squeeze(uint16_t row) {
    uint8_t out = 0;
    // The two-dot mask moves right by two for each output dot. A side row of the missing box,
    // 0x4002, becomes 0x81, so both sides survive.
    for (int i = 0; i < UNI_NARROW; ++i)
        if (row & (0xC000 >> (i * 2))) out |= static_cast<uint8_t>(LEFT_DOT >> i);
    return out;
}

CellRows narrow_rows(const Unifont& font, char32_t cp) {
    CellRows rows{};
    // Blank without a lookup, so a font with no space glyph does not fill the screen with boxes.
    if (cp == ' ') return rows;
    const UniGlyph* g = glyph_or_replacement(font, cp);
    std::array<uint16_t, UNI_ROWS> src = g != nullptr ? g->rows : missing_box();
    // The missing box is 16 dots wide, so it is squeezed like a full-width glyph.
    bool wide = g == nullptr || g->width == UNI_WIDE;
    for (int r = 0; r < CELL_H; ++r)
        rows[r] = wide ? squeeze(src[r]) : static_cast<uint8_t>(src[r] >> 8);
    return rows;
}

uint8_t attr_byte(const con::Screen& s, int line, int col) {
    return static_cast<uint8_t>(s.attr[con::cell_index(line, col)]);
}

bool cursor_at(const con::Screen& s, int line, int col) {
    return s.cursor_shape == con::CursorShape::block && s.cursor_y == line && s.cursor_x == col;
}

void put_cell(Frame& out, int line, int col, const CellPaint& cell) {
    for (int r = 0; r < CELL_H; ++r) {
        // The frame is stored row by row, DOTS_W dots to a row, so the cell's next row lies DOTS_W
        // further on.
        uint8_t* dot = &out[(line * CELL_H + r) * DOTS_W + col * CELL_W];
        for (int x = 0; x < CELL_W; ++x)
            dot[x] = (cell.rows[r] & (LEFT_DOT >> x)) ? cell.fg : cell.bg;
    }
}

} // namespace

Rgb colour_rgb(uint8_t colour) {
    return Rgb{(colour & COLOUR_RED) ? GUN_ON : uint8_t{0},
               (colour & COLOUR_GREEN) ? GUN_ON : uint8_t{0},
               (colour & COLOUR_BLUE) ? GUN_ON : uint8_t{0}};
}

CellPaint paint_cell(const con::Screen& s, const Unifont& font, bool blink_on, int line, int col) {
    uint8_t a = attr_byte(s, line, col);
    uint8_t colour = (a >> con::HW_COLOUR_SHIFT) & COLOUR_MASK;
    CellRows rows{};
    // A cell that is not shown ignores its other attributes: even reverse leaves it black.
    if (a & con::HW_SHOWN) {
        rows = cell_rows(s, font, line, col);
        if (a & con::HW_UNDERLINE) rows[UNDERLINE_ROW] = ALL_DOTS;
        if (a & con::HW_VLINE)
            for (uint8_t& r : rows)
                r |= LEFT_DOT;
        // The order matters. Both lines are already in the rows, so they blink with the character;
        // reverse comes after, so a reversed cell in its off phase is a solid block.
        if ((a & con::HW_BLINK) && !blink_on) rows.fill(0);
        if (a & con::HW_REVERSE)
            for (uint8_t& r : rows)
                r = static_cast<uint8_t>(~r);
    }
    // The cursor inverts whatever the attributes made, so on a reversed cell it shows the
    // character unreversed.
    if (blink_on && cursor_at(s, line, col)) {
        for (uint8_t& r : rows)
            r = static_cast<uint8_t>(~r);
        // A hidden cell is now a solid block, and its own colour might be black, so white keeps
        // the cursor visible.
        if (!(a & con::HW_SHOWN)) colour = COLOUR_WHITE;
    }
    return CellPaint{rows, colour, COLOUR_BLACK};
}

bool cell_blinks(const con::Screen& s, int line, int col) {
    uint16_t a = s.attr[con::cell_index(line, col)];
    // The cursor counts even on a hidden cell, because paint_cell draws it only in the on phase.
    return ((a & con::HW_SHOWN) && (a & con::HW_BLINK)) || cursor_at(s, line, col);
}

CellRows cell_rows(const con::Screen& s, const Unifont& font, int line, int col) {
    con::CellView v = con::view_cell(s, line, col);
    switch (v.kind) {
    case con::CellKind::wide_left:
    case con::CellKind::wide_right: {
        int left = v.kind == con::CellKind::wide_left ? col : col - 1;
        // Both halves build the same 16-dot rows. The left one shifts its dots down by 8; the
        // right one lets the cast drop the upper byte.
        int shift = v.kind == con::CellKind::wide_left ? UNI_NARROW : 0;
        std::array<uint16_t, UNI_ROWS> wide = wide_rows(s, font, line, left, v.code);
        CellRows rows{};
        for (int r = 0; r < CELL_H; ++r)
            rows[r] = static_cast<uint8_t>(wide[r] >> shift);
        return rows;
    }
    case con::CellKind::orphan:
        return CellRows{};
    default:
        return narrow_rows(font, con::cell_code_point(s, line, col));
    }
}

bool screen_blinks(const con::Screen& s) {
    if (s.cursor_shape == con::CursorShape::block) return true;
    for (uint16_t a : s.attr)
        if ((a & con::HW_SHOWN) && (a & con::HW_BLINK)) return true;
    return false;
}

void render_screen(const con::Screen& s, const Unifont& font, bool blink_on, Frame& out) {
    for (int line = 0; line < con::ROWS; ++line)
        for (int col = 0; col < con::COLS; ++col)
            put_cell(out, line, col, paint_cell(s, font, blink_on, line, col));
}

std::vector<char32_t> drawable_code_points() {
    // Every cell word the screen can hold, drawn in column 0 (a JIS code with its right half).
    static const con::Screen blank{};
    auto s = std::make_unique<con::Screen>(blank);
    // Listed from the start because drawing falls back to it for any character the font lacks.
    std::vector<char32_t> cps = {con::REPLACEMENT_CHARACTER};
    auto add = [&](uint16_t word) {
        s->text[0] = word;
        s->text[1] = static_cast<uint16_t>(word | con::RIGHT_HALF);
        // User-defined codes are left out, as their dots come from the screen and not from the
        // font.
        if (con::glyph_slot(word) < 0 && con::view_cell(*s, 0, 0).kind != con::CellKind::orphan)
            cps.push_back(con::cell_code_point(*s, 0, 0));
    };
    for (int byte = 0; byte <= UINT8_MAX; ++byte)
        add(static_cast<uint16_t>(byte));
    for (int row = con::JIS_FIRST; row < con::JIS_FIRST + con::JIS_SPAN; ++row)
        for (int col = con::JIS_FIRST; col < con::JIS_FIRST + con::JIS_SPAN; ++col)
            add(static_cast<uint16_t>(row << 8 | col));
    // unique removes only neighbouring repeats, so the sort must come first. Rising order also
    // gives write_glyph_pack its longest runs.
    std::sort(cps.begin(), cps.end());
    cps.erase(std::unique(cps.begin(), cps.end()), cps.end());
    return cps;
}

} // namespace pix
