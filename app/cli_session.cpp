/*
 * Opens a save for a command, checks and reads its slots, and turns failures into an exit status
 * and a line of text. A Session allocates the tables when built; open() then finds the place,
 * makes it current and opens the save there, and read() loads a slot from it. The save's stream,
 * the tables and the current place are global, so two live sessions would disturb each other, and
 * the destructor gives all three back. The remaining functions build the messages and split the
 * operands that the commands share.
 */
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

#include "app/cli_command.h"
#include "app/place_advice.h"
#include "app/save_open.h"
#include "save/journal.h"
#include "save/medium.h"
#include "save/slots.h"

namespace cli {

namespace {

// The lines a place or medium gave, without the blank line the screens print before them.
std::string trimmed(const std::string& lines) {
    // Only line feeds at the two ends go: "\n\nabc\n" has from 2 and to 4, which leaves "abc".
    // Text of nothing but line feeds, or none, becomes empty.
    size_t from = lines.find_first_not_of('\n');
    size_t to = lines.find_last_not_of('\n');
    return from == std::string::npos ? std::string() : lines.substr(from, to - from + 1);
}

// Meant for an opening that has a fault; for none it returns a default Failure. A medium's fault
// carries its own text, and the others are worded here with the save's name.
Failure open_failure(const Place& place, const SaveOpening& r) {
    std::string name = save_name(place);
    switch (r.fault) {
    case SaveOpenFault::cannot_open:
        return {CLI_SAVE_UNUSABLE,
                name + " cannot be opened (missing, unreadable, or not a plain file)"};
    case SaveOpenFault::in_use:
        return {CLI_SAVE_UNUSABLE,
                name + " is in use by another editor; nothing was written to it"};
    case SaveOpenFault::medium:
        return {CLI_SAVE_UNUSABLE, trimmed(r.error)};
    case SaveOpenFault::too_short:
        return {CLI_SAVE_UNUSABLE,
                name + " is " + std::to_string(r.size) + " bytes long, but a save file needs " +
                    std::to_string(SAVE_FILE_SIZE) + " bytes; nothing was written to it"};
    case SaveOpenFault::none:
        break;
    }
    return {};
}

constexpr int PROBLEMS_SHOWN = 20;

} // namespace

void report_problems(const std::string& command, const std::vector<tio::Problem>& problems,
                     Output& io) {
    // With 23 problems, 20 are printed and the next line tells of 3 more; with exactly 20 that
    // line is left out.
    for (size_t i = 0; i < problems.size() && i < PROBLEMS_SHOWN; ++i)
        io.err += problems[i].where + ": " + problems[i].message + "\n";
    if (problems.size() > PROBLEMS_SHOWN)
        io.err +=
            "... and " + std::to_string(problems.size() - PROBLEMS_SHOWN) + " more problems\n";
    io.err += "zvedit " + command + ": nothing was stored\n";
}

namespace {

// Describes the state the save was left in after a failed store, read from the global
// store_failure, so call it before another store is tried.
std::string store_outcome_text() {
    switch (store_failure) {
    case StoreFailure::backup:
        return "the backup could not be written; nothing was stored";
    case StoreFailure::rollback_failed:
        return "the store failed and the save could not be put back; the journal beside it "
               "puts it back at the next start";
    case StoreFailure::none:
    case StoreFailure::not_stored:
        break;
    }
    return "the store failed; the save is as it was";
}

// What failed, in brackets: a check's own line, or the step and its call's error.
std::string store_cause_text(const SaveStatus& status) {
    // A check's own line takes precedence over the step. Without either, no brackets are added,
    // and an error number of 0 leaves the step alone inside them.
    if (status.ok) return "";
    if (!status.line.empty()) return " (" + status.line + ")";
    if (*status.step == '\0') return "";
    return std::string(" (") + status.step +
           (status.error != 0 ? std::string(": ") + std::strerror(status.error) : "") + ")";
}

} // namespace

std::string store_failure_text() {
    return store_outcome_text() + store_cause_text(save_medium().store_status);
}

// Builds the failure without printing it, so a command can run several checks before handing one
// result to fail().
Failure usage(const std::string& command, const std::string& problem) {
    return {CLI_USAGE,
            "zvedit " + command + ": " + problem + " (see zvedit " + command + " --help)"};
}

int fail(const Failure& f, Output& io) {
    io.err += f.line + "\n";
    return f.status;
}

bool is_folder(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string save_name(const Place& place) {
    return (place.in_image ? place.where : place.folder) + "/" + save_file;
}

// A year of 0 in the slot's summary marks a slot that was never saved. A failed seek or short read
// gives false as well. The save must be open, and its read position moves.
bool slot_saved(int slot) {
    uint8_t year[U16_SIZE] = {};
    long at = FILE_HEAD_SIZE + SLOT_SIZE * slot + SUMMARY_YEAR;
    return std::fseek(save, at, SEEK_SET) == 0 && std::fread(year, sizeof year, 1, save) == 1 &&
           get_u16(year) != 0;
}

std::vector<std::string> record_cells(tio::Kind kind, int index) {
    std::vector<std::string> cells;
    for (const tio::Column& c : tio::columns(kind))
        cells.push_back(tio::cell_text(c, index));
    return cells;
}

// The result points into the strings of operands, which must outlive it unchanged. The count is
// separate from the vector's size because set passes only the words before its table, and it must
// not exceed that size.
PlaceArg place_operands(const std::vector<std::string>& operands, size_t count) {
    PlaceArg where;
    if (count > 0) where.place = operands[0].c_str();
    if (count > 1) where.path_in_image = operands[1].c_str();
    return where;
}

Session::Session() {
    // A constructor has no result to return, so a failed allocation is remembered here and
    // reported by open().
    tables_ok_ = alloc_tables();
}

Session::~Session() {
    close_save();
    free_tables();
    use_place(Place{}); // the place's image, kept open for its stores, is closed with it
}

bool Session::open(const PlaceArg& where, Failure* f, OpenMode mode) {
    // Closing first lets a session be opened again for another place.
    close_save();
    std::string error;
    if (!tables_ok_) {
        *f = {CLI_SAVE_UNUSABLE, "zvedit: not enough memory for the tables"};
        return false;
    }
    if (!find_named_place(where.place, where.path_in_image, &place_, &error)) {
        *f = {CLI_SAVE_UNUSABLE, trimmed(error)};
        return false;
    }
    // The place has to be current before open_save_file, which is given only the mode.
    use_place(place_);
    SaveOpening r = open_save_file(mode);
    if (r.fault != SaveOpenFault::none) *f = open_failure(place_, r);
    if (r.fault == SaveOpenFault::none && mode == OpenMode::read_only && !r.notice.empty()) {
        // A reader leaves a store's journal alone: the save may be torn until an editor starts.
        *f = {CLI_SAVE_UNUSABLE, trimmed(r.notice) + "; nothing was read"};
        close_save();
        return false;
    }
    // In the other mode a notice does not stop the opening; it goes straight to standard error, as
    // no Output is passed in here.
    if (!r.notice.empty()) std::fprintf(stderr, "zvedit: %s\n", trimmed(r.notice).c_str());
    return r.fault == SaveOpenFault::none;
}

bool Session::read(int slot, Failure* f) {
    // Tested before the data is read, so that an empty slot gets its own status instead of
    // counting as an unusable save.
    if (!slot_saved(slot)) {
        *f = {CLI_SLOT_EMPTY,
              save_name(place_) + ": slot " + std::to_string(slot) + " was never saved"};
        return false;
    }
    if (!read_data(static_cast<int8_t>(slot))) {
        *f = {CLI_SAVE_UNUSABLE,
              save_name(place_) + ": slot " + std::to_string(slot) + " cannot be read whole"};
        return false;
    }
    return true;
}

} // namespace cli
