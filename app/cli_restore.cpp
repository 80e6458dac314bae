// zvedit restore: the save's backup, or another copy of the save, put back slot by slot
// through the journaled store.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "app/cli_command.h"
#include "app/help_text.h"
#include "save/journal.h"
#include "save/medium.h"
#include "save/slots.h"

namespace cli {

namespace {

// A copy longer than this is no save's copy, and is not read.
constexpr long long COPY_SIZE_MAX = 16LL << 20;

// Slots follow the file's head back to back, so slot 0 starts at FILE_HEAD_SIZE and slot 2 starts
// two SLOT_SIZE later.
long slot_start(int slot) {
    return FILE_HEAD_SIZE + SLOT_SIZE * slot;
}

// The remainder is the offset within a slot. The part of each slot before SLOT_TABLES_OFFSET
// counts as outside, as do the file's head and anything from SAVE_FILE_SIZE on.
bool in_slot_tables(long at) {
    if (at < FILE_HEAD_SIZE || at >= SAVE_FILE_SIZE) return false;
    return (at - FILE_HEAD_SIZE) % SLOT_SIZE >= SLOT_TABLES_OFFSET;
}

// The copy's bytes, whole; false with the line when it cannot be read.
bool read_copy(const std::string& path, std::vector<uint8_t>* out, Failure* f) {
    FILE* in = std::fopen(path.c_str(), "rb");
    struct stat st {};
    // An empty reason means that all is well so far. The size is checked before the buffer is
    // resized, so an oversized file costs no memory; one of exactly 16777216 bytes still passes.
    std::string why = in == nullptr ? std::strerror(errno) : "";
    if (in != nullptr && (fstat(fileno(in), &st) != 0 || !S_ISREG(st.st_mode)))
        why = "not a plain file";
    else if (in != nullptr && st.st_size > COPY_SIZE_MAX)
        why = "larger than any save";
    if (why.empty()) {
        out->resize(static_cast<size_t>(st.st_size));
        if (std::fread(out->data(), 1, out->size(), in) != out->size()) why = std::strerror(errno);
    }
    if (in != nullptr) std::fclose(in);
    if (!why.empty())
        *f = {CLI_INPUT_UNREADABLE, path + " cannot be read (" + why + "); nothing was restored"};
    return why.empty();
}

// Why the copy is not this save's, or "" when only the slots' tables differ.
std::string foreign_copy(const std::vector<uint8_t>& copy, const std::vector<uint8_t>& saved) {
    // Equal lengths are settled first, because the loop below indexes both buffers with one
    // position.
    if (copy.size() != saved.size())
        return "is " + std::to_string(copy.size()) + " bytes long, and the save " +
               std::to_string(saved.size());
    long outside = 0;
    // Differences inside the slots' tables are expected, since they are what a restore brings
    // back. One changed byte in the head and two in a slot before its tables give a count of 3,
    // and the copy is foreign.
    for (size_t at = 0; at < copy.size(); ++at)
        if (copy[at] != saved[at] && !in_slot_tables(static_cast<long>(at))) ++outside;
    if (outside == 0) return "";
    return "differs from the save in " + std::to_string(outside) +
           " bytes outside the slots' tables";
}

// Both buffers must reach the end of this slot's tables. run_restore sees to that for the copy by
// refusing one shorter than SAVE_FILE_SIZE that differs in length from the save, even with
// --force.
bool tables_differ(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int slot) {
    long at = slot_start(slot) + SLOT_TABLES_OFFSET;
    return std::memcmp(a.data() + at, b.data() + at, SLOT_TABLES_SIZE) != 0;
}

std::string dry_run_lines(const std::vector<uint8_t>& saved, const std::vector<uint8_t>& copy,
                          int slot) {
    long at = slot_start(slot) + SLOT_TABLES_OFFSET;
    // tables_differ compares raw bytes, while table_differences reports by column, so a differing
    // slot can come back with no lines. The fallback text keeps it from going unmentioned.
    std::string lines = table_differences(saved.data() + at, copy.data() + at);
    return slot_lines(slot, lines.empty() ? "bytes that no column shows differ\n" : lines);
}

// Reads the save through the medium at its full size, not just up to SAVE_FILE_SIZE, so that
// foreign_copy can compare whole lengths. The medium is read only if note_image_read succeeds.
bool read_save(std::vector<uint8_t>* out, Failure* f, const Place& place) {
    const SaveMedium& m = save_medium();
    out->resize(static_cast<size_t>(m.size));
    if (note_image_read() && medium_read(m, 0, out->data(), out->size())) return true;
    *f = {CLI_SAVE_UNUSABLE, save_name(place) + " cannot be read whole; nothing was restored"};
    return false;
}

// Stores the copy's tables of each slot that differs; false with the line of the first failure.
bool store_slots(const std::vector<int>& slots, const std::vector<uint8_t>& copy,
                 const Place& place, Failure* f) {
    // The copy's tables are loaded into the tables in memory, and write_save then stores them as
    // that slot. Each slot is a store of its own, so those done before a failure stay restored.
    // With slots 0 and 2 to do and slot 2 failing, i is 1 and the message counts one slot before
    // it.
    for (size_t i = 0; i < slots.size(); ++i) {
        load_slot_tables(copy.data() + slot_start(slots[i]) + SLOT_TABLES_OFFSET);
        if (write_save(static_cast<int8_t>(slots[i]))) continue;
        *f = {CLI_STORE_FAILED, save_name(place) + ": slot " + std::to_string(slots[i]) + ": " +
                                    store_failure_text() + " (" + std::to_string(i) +
                                    " slots before it restored)"};
        return false;
    }
    return true;
}

int run_restore(const Options& o, Output& io) {
    Failure f;
    if (o.positional.size() > 2) f = usage("restore", "PLACE and a path inside an image at most");
    // SIZE_MAX in where_from and before_dashes means that the word was not given. A --slot is
    // refused too: the slots to restore are found by comparison.
    if (!o.slots.empty() || o.table || o.format || !o.output.empty() ||
        o.encoding != Encoding::utf8 || o.where_from != SIZE_MAX || o.before_dashes != SIZE_MAX)
        f = usage("restore", "restore takes PLACE, PATH-IN-IMAGE, --from, --force, --dry-run "
                             "and --no-backup alone");
    if (f.status != CLI_DONE) return fail(f, io);
    Session session;
    if (!session.open(place_operands(o.positional, o.positional.size()), &f)) return fail(f, io);
    // The backup's path comes from the medium, so the session has to be open by now. The session
    // is opened without loading a slot, since whole files are compared here.
    std::string path = o.from.empty() ? save_medium().backup_path : o.from;
    std::vector<uint8_t> copy, saved;
    if (!read_copy(path, &copy, &f) || !read_save(&saved, &f, session.place())) return fail(f, io);
    std::string foreign = foreign_copy(copy, saved);
    // --force accepts a copy that is longer or differs outside the tables. It does not help one
    // that is too short, because the slot comparisons would run past its end, and the hint about
    // --force is then left out.
    if (!foreign.empty() && (!o.force || copy.size() < static_cast<size_t>(SAVE_FILE_SIZE)))
        return fail({CLI_REFUSED, path + " " + foreign +
                                      ": not a copy of this save; nothing "
                                      "was restored" +
                                      (copy.size() < static_cast<size_t>(SAVE_FILE_SIZE)
                                           ? ""
                                           : " (--force restores its slots' tables)")},
                    io);
    std::vector<int> slots;
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (tables_differ(saved, copy, slot)) slots.push_back(slot);
    // A dry run ends before the first store, and prints nothing when no slot differs.
    if (o.dry_run) {
        for (int slot : slots)
            io.out += dry_run_lines(saved, copy, slot);
        return CLI_DONE;
    }
    // This has to be set before store_slots, whose stores go by it. The copy is already whole in
    // memory, so a store that rewrites the backup file cannot alter what is being restored.
    store_backup = !o.no_backup;
    if (!store_slots(slots, copy, session.place(), &f)) return fail(f, io);
    io.out += slots.empty()
                  ? "no slot differs: nothing was stored\n"
                  : std::to_string(slots.size()) + (slots.size() == 1 ? " slot" : " slots") +
                        " restored from " + path + "\n";
    return CLI_DONE;
}

} // namespace

const Command RESTORE_COMMAND = {"restore", run_restore, help::RESTORE_HELP,
                                 "puts the save's backup, or a copy, back"};

} // namespace cli
