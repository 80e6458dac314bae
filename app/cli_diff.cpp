// zvedit diff: every value that differs between two saves' slots.
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <span>

#include "app/check_rules.h"
#include "app/cli_command.h"
#include "app/help_text.h"
#include "save/slots.h"

namespace cli {

namespace {

using tio::Column;
using tio::Kind;

constexpr size_t OPERANDS_MAX = 4; // A, its path inside an image, B, its path

struct SlotRecords {
    // Per table: each listed record's number, label and cells.
    struct Record {
        std::string label;
        std::vector<std::string> cells;
    };
    std::map<int, Record> tables[tio::KIND_COUNT];
};

// Where a table's records lie in a slot's tables, as the file holds them.
struct Span {
    int offset, records, size;
};
constexpr Span C1_SPAN{0, CITY_COUNT, C1_SIZE};
constexpr Span C2_SPAN{C1_SPAN.offset + CITY_COUNT * C1_SIZE, CITY_COUNT, C2_SIZE};
constexpr Span BS_SPAN{C2_SPAN.offset + CITY_COUNT * C2_SIZE, RULER_COUNT, BS_SIZE};
constexpr Span B1_SPAN{BS_SPAN.offset + RULER_COUNT * BS_SIZE, GENERAL_COUNT, B1_SIZE};
constexpr Span B2_SPAN{B1_SPAN.offset + GENERAL_COUNT * B1_SIZE, GENERAL_COUNT, B2_SIZE};
constexpr Span B3_SPAN{B2_SPAN.offset + GENERAL_COUNT * B2_SIZE, GENERAL_COUNT, B3_SIZE};
constexpr Span ITEM_SPAN{B3_SPAN.offset + GENERAL_COUNT * B3_SIZE, ITEM_COUNT, ITEM_OWNER_SIZE};
static_assert(ITEM_SPAN.offset + ITEM_COUNT * ITEM_OWNER_SIZE == SLOT_TABLES_SIZE);

// The tables, in the order of Table (none first), and the ones that make each kind's record.
constexpr Span TABLE_SPANS[] = {{}, C1_SPAN, C2_SPAN, BS_SPAN, B1_SPAN, B2_SPAN, B3_SPAN};
constexpr Table CITY_TABLES[] = {Table::c1, Table::c2};
constexpr Table RULER_TABLES[] = {Table::bs};
constexpr Table GENERAL_TABLES[] = {Table::b1, Table::b2, Table::b3};

std::span<const Table> record_tables(Kind k) {
    if (k == Kind::cities) return CITY_TABLES;
    if (k == Kind::rulers) return RULER_TABLES;
    if (k == Kind::generals) return GENERAL_TABLES;
    return {};
}

const uint8_t* record_at(const uint8_t* tables, const Span& s, int index) {
    return tables + s.offset + index * s.size;
}

bool record_differs(const Span& s, int index, const uint8_t* a, const uint8_t* b) {
    return std::memcmp(record_at(a, s, index), record_at(b, s, index), s.size) != 0;
}

// The linked record that a name column shows differs; the link itself is the same in both
// (the record holding it is the same), so it is read from a.
bool linked_name_differs(const Column& c, int index, const uint8_t* a, const uint8_t* b) {
    uint32_t link = 0;
    if (c.source == tio::Source::owner_name)
        link = get_u16(record_at(a, ITEM_SPAN, index));
    else if (c.source == tio::Source::general_name || c.source == tio::Source::general_kana)
        link = get_u16(record_at(a, TABLE_SPANS[static_cast<int>(c.field.table)], index) +
                       c.field.offset);
    else if (c.source == tio::Source::city_name)
        link = get_u8(record_at(a, TABLE_SPANS[static_cast<int>(c.field.table)], index) +
                      c.field.offset);
    else
        return false;
    const Span& linked = c.source == tio::Source::city_name ? C2_SPAN : B2_SPAN;
    return link >= 1 && link <= static_cast<uint32_t>(linked.records) &&
           record_differs(linked, static_cast<int>(link) - 1, a, b);
}

// A record whose bytes, and the names it shows of others, are the same in both shows the same.
bool needs_decoding(Kind k, int index, const uint8_t* a, const uint8_t* b) {
    if (k == Kind::items && record_differs(ITEM_SPAN, index, a, b)) return true;
    for (Table t : record_tables(k))
        if (record_differs(TABLE_SPANS[static_cast<int>(t)], index, a, b)) return true;
    for (const Column& c : tio::columns(k))
        if (linked_name_differs(c, index, a, b)) return true;
    return false;
}

// The records of the loaded tables among `wanted`, decoded.
SlotRecords decoded(const std::vector<int> (&wanted)[tio::KIND_COUNT]) {
    SlotRecords s;
    for (Kind k : tio::KINDS)
        for (int index : wanted[static_cast<int>(k)])
            if (tio::record_listed(k, index))
                s.tables[static_cast<int>(k)][index + 1] = {tio::record_label(k, index),
                                                            record_cells(k, index)};
    return s;
}

// The lines of every difference, table by table in record order.
std::string differences(const SlotRecords& a, const SlotRecords& b) {
    std::string out;
    for (Kind k : tio::KINDS) {
        const auto& ta = a.tables[static_cast<int>(k)];
        const auto& tb = b.tables[static_cast<int>(k)];
        std::set<int> numbers;
        for (const auto& [n, r] : ta)
            numbers.insert(n);
        for (const auto& [n, r] : tb)
            numbers.insert(n);
        std::span<const Column> cols = tio::columns(k);
        for (int n : numbers) {
            auto ia = ta.find(n), ib = tb.find(n);
            if (ib == tb.end()) {
                out += tio::record_head(k, n, ia->second.label) + " only in A\n";
                continue;
            }
            if (ia == ta.end()) {
                out += tio::record_head(k, n, ib->second.label) + " only in B\n";
                continue;
            }
            for (size_t c = 0; c < cols.size(); ++c)
                if (ia->second.cells[c] != ib->second.cells[c])
                    out += tio::record_head(k, n, ia->second.label) + " " +
                           tio::change_text(cols[c], ia->second.cells[c], ib->second.cells[c]) +
                           "\n";
        }
    }
    return out;
}

using SlotBytes = std::vector<uint8_t>;

// The tables of the slots to compare at one place: the slots given, or every saved slot.
bool place_slots(Session& session, const PlaceArg& place, const std::vector<int>& slots,
                 std::map<int, SlotBytes>* out, Failure* f) {
    if (!session.open(place, f, OpenMode::read_only)) return false;
    std::vector<int> wanted = slots;
    for (int slot = 0; slots.empty() && slot < SLOT_COUNT; ++slot)
        if (slot_saved(slot)) wanted.push_back(slot);
    for (int slot : wanted) {
        if (!session.read(slot, f)) return false;
        SlotBytes& bytes = (*out)[slot];
        bytes.resize(SLOT_TABLES_SIZE);
        slot_tables_bytes(bytes.data());
    }
    return true;
}

// Every slot saved at either place, slot by slot; each line says its slot.
std::string slot_differences(const std::map<int, SlotBytes>& a, const std::map<int, SlotBytes>& b) {
    std::string out;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        auto ia = a.find(slot), ib = b.find(slot);
        std::string head = "slot " + std::to_string(slot);
        if (ia == a.end() && ib == b.end()) continue;
        if (ia == a.end() || ib == b.end()) {
            out += head + (ia == a.end() ? " only in B\n" : " only in A\n");
            continue;
        }
        out += slot_lines(slot, table_differences(ia->second.data(), ib->second.data()));
    }
    return out;
}

bool is_root_path(const std::string& path) {
    return path == "/" || path == "\\";
}

// Diff's operands: A [PATH-IN-IMAGE] B [PATH-IN-IMAGE]. Of three, the second is A's path
// when A is a disk image and the second names nothing here (or the image's root).
void diff_places(const std::vector<std::string>& ops, PlaceArg* a, PlaceArg* b) {
    bool a_has_path =
        ops.size() == OPERANDS_MAX || (ops.size() == OPERANDS_MAX - 1 && !is_folder(ops[0]) &&
                                       (is_root_path(ops[1]) || !std::filesystem::exists(ops[1])));
    size_t b_at = a_has_path ? 2 : 1;
    a->place = ops[0].c_str();
    if (a_has_path) a->path_in_image = ops[1].c_str();
    b->place = ops[b_at].c_str();
    if (b_at + 1 < ops.size()) b->path_in_image = ops[b_at + 1].c_str();
}

int run_diff(const Options& o, Output& io) {
    Failure f;
    if (o.positional.size() < 2 || o.positional.size() > OPERANDS_MAX)
        f = usage("diff", "give two PLACEs, A and B, each with its PATH-IN-IMAGE if it needs one");
    if (o.slots.size() > 2) f = usage("diff", "give --slot at most twice");
    if (o.table || o.format || !o.output.empty() || o.encoding != Encoding::utf8 || o.no_backup ||
        o.before_dashes != SIZE_MAX)
        f = usage("diff", "diff takes no --table, --format, --encoding, --no-backup, -- or -o");
    if (f.status != CLI_DONE) return fail(f, io);
    std::vector<int> slots_a, slots_b;
    if (!o.slots.empty()) {
        slots_a = {o.slots.front()};
        slots_b = {o.slots.back()};
    }
    PlaceArg place_a, place_b;
    diff_places(o.positional, &place_a, &place_b);
    Session session;
    std::map<int, SlotBytes> a, b;
    if (!place_slots(session, place_a, slots_a, &a, &f) ||
        !place_slots(session, place_b, slots_b, &b, &f))
        return fail(f, io);
    std::string lines = o.slots.empty()
                            ? slot_differences(a, b)
                            : table_differences(a.begin()->second.data(), b.begin()->second.data());
    io.out += lines;
    return lines.empty() ? CLI_DONE : CLI_DIFFERENT;
}

} // namespace

std::string slot_lines(int slot, const std::string& lines) {
    std::string out, head = "slot " + std::to_string(slot) + ": ";
    for (size_t at = 0; at < lines.size();) {
        size_t end = lines.find('\n', at) + 1;
        out += head + lines.substr(at, end - at);
        at = end;
    }
    return out;
}

std::string table_differences(const uint8_t* a, const uint8_t* b) {
    if (std::memcmp(a, b, SLOT_TABLES_SIZE) == 0) return "";
    std::vector<int> wanted[tio::KIND_COUNT];
    for (Kind k : tio::KINDS)
        for (int index = 0; index < tio::record_count(k); ++index)
            if (needs_decoding(k, index, a, b)) wanted[static_cast<int>(k)].push_back(index);
    load_slot_tables(a);
    SlotRecords ra = decoded(wanted);
    load_slot_tables(b);
    SlotRecords rb = decoded(wanted);
    return differences(ra, rb);
}

const Command DIFF_COMMAND = {"diff", run_diff, help::DIFF_HELP,
                              "prints every value that differs between two saves' slots"};

} // namespace cli
