// zvedit diff: every value that differs between two saves' slots.
#include <filesystem>
#include <map>
#include <set>
#include <span>

#include "app/cli_command.h"
#include "app/help_text.h"
#include "save/slots.h"

namespace cli {

namespace {

using tio::Column;
using tio::Kind;

constexpr const char* NOBODY = "nobody";
constexpr size_t OPERANDS_MAX = 4; // A, its path inside an image, B, its path

struct SlotRecords {
    // Per table: each listed record's number, label and cells.
    struct Record {
        std::string label;
        std::vector<std::string> cells;
    };
    std::map<int, Record> tables[tio::KIND_COUNT];
};

SlotRecords slot_records() {
    SlotRecords s;
    for (Kind k : tio::KINDS)
        for (int index : tio::listed_records(k))
            s.tables[static_cast<int>(k)][index + 1] = {tio::record_label(k, index),
                                                        record_cells(k, index)};
    return s;
}

// A cell as a difference shows it: a link to nobody, and the name beside it, as nobody.
std::string shown_cell(const Column& c, const std::string& text) {
    bool link = tio::cell_type(c) == tio::CellType::link || c.source == tio::Source::general_name ||
                c.source == tio::Source::owner_name || c.source == tio::Source::city_name ||
                c.source == tio::Source::general_kana;
    return link && text.empty() ? NOBODY : text;
}

std::string record_head(Kind k, int number, const std::string& label) {
    return std::string(tio::table_name(k)) + " " + std::to_string(number) + " (" + label + ")";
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
                out += record_head(k, n, ia->second.label) + " only in A\n";
                continue;
            }
            if (ia == ta.end()) {
                out += record_head(k, n, ib->second.label) + " only in B\n";
                continue;
            }
            for (size_t c = 0; c < cols.size(); ++c)
                if (ia->second.cells[c] != ib->second.cells[c])
                    out += record_head(k, n, ia->second.label) + " " + cols[c].name + ": " +
                           shown_cell(cols[c], ia->second.cells[c]) + " -> " +
                           shown_cell(cols[c], ib->second.cells[c]) + "\n";
        }
    }
    return out;
}

// The records of the slots to compare at one place: the slots given, or every saved slot.
bool place_slots(Session& session, const PlaceArg& place, const std::vector<int>& slots,
                 std::map<int, SlotRecords>* out, Failure* f) {
    if (!session.open(place, f)) return false;
    for (int slot : slots) {
        if (!session.read(slot, f)) return false;
        (*out)[slot] = slot_records();
    }
    for (int slot = 0; slots.empty() && slot < SLOT_COUNT; ++slot)
        if (slot_saved(slot)) {
            if (!session.read(slot, f)) return false;
            (*out)[slot] = slot_records();
        }
    return true;
}

// Every slot saved at either place, slot by slot; each line says its slot.
std::string slot_differences(const std::map<int, SlotRecords>& a,
                             const std::map<int, SlotRecords>& b) {
    std::string out;
    for (int slot = 0; slot < SLOT_COUNT; ++slot) {
        auto ia = a.find(slot), ib = b.find(slot);
        std::string head = "slot " + std::to_string(slot);
        if (ia == a.end() && ib == b.end()) continue;
        if (ia == a.end() || ib == b.end()) {
            out += head + (ia == a.end() ? " only in B\n" : " only in A\n");
            continue;
        }
        std::string lines = differences(ia->second, ib->second);
        for (size_t at = 0; at < lines.size();) {
            size_t end = lines.find('\n', at) + 1;
            out += head + ": " + lines.substr(at, end - at);
            at = end;
        }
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
    std::map<int, SlotRecords> a, b;
    if (!place_slots(session, place_a, slots_a, &a, &f) ||
        !place_slots(session, place_b, slots_b, &b, &f))
        return fail(f, io);
    std::string lines = o.slots.empty() ? slot_differences(a, b)
                                        : differences(a.begin()->second, b.begin()->second);
    io.out += lines;
    return lines.empty() ? CLI_DONE : CLI_DIFFERENT;
}

} // namespace

const Command DIFF_COMMAND = {"diff", run_diff, help::DIFF_HELP,
                              "prints every value that differs between two saves' slots"};

} // namespace cli
