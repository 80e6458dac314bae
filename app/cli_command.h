// What the commands of the command line share: their options as read, the way a failure is
// told, the save they open, and the row each command gives the dispatcher's table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/import_check.h"
#include "app/table_io.h"
#include "save/medium.h"
#include "save/place.h"

namespace cli {

enum class Format { csv, json };
enum class Encoding { utf8, shift_jis };

// A failure: the line to print and the exit status.
struct Failure {
    int status = CLI_DONE;
    std::string line;
};

// The options of all the commands; each command takes the ones its help names.
struct Options {
    std::vector<std::string> positional;
    size_t before_dashes = SIZE_MAX; // positional operands before a "--", when one was given
    bool no_backup = false;
    std::vector<int> slots;
    std::optional<tio::Kind> table;
    std::optional<Format> format;
    Encoding encoding = Encoding::utf8;
    std::string output;
    bool help = false;
    size_t where_from = SIZE_MAX; // set: positional operands before "--where", when given
    bool dry_run = false;
    bool force = false;
    std::string from; // restore: the copy to put back
};

// One command: its name, what runs it, its help, and what it does in a line of the editor's
// help.
struct Command {
    const char* name;
    int (*run)(const Options&, Output&);
    const char* help;
    const char* summary;
};

// The commands' rows, one in each command's own file.
extern const Command EXPORT_COMMAND;
extern const Command IMPORT_COMMAND;
extern const Command DIFF_COMMAND;
extern const Command CHECK_COMMAND;
extern const Command SET_COMMAND;
extern const Command RESTORE_COMMAND;

// "zvedit COMMAND: PROBLEM (see zvedit COMMAND --help)", with the usage status.
Failure usage(const std::string& command, const std::string& problem);

// Adds the failure's line to standard error and gives its status.
int fail(const Failure& f, Output& io);

bool is_folder(const std::string& path);

// The save's name in messages: in its folder, or where it is inside a disk image.
std::string save_name(const Place& place);

// True when the open save's slot was ever saved.
bool slot_saved(int slot);

// Each problem of a refused change on standard error, at most a screenful, and that nothing
// was stored.
void report_problems(const std::string& command, const std::vector<tio::Problem>& problems,
                     Output& io);

// The message of a store that did not go through, as the store prompt tells it.
std::string store_failure_text();

// A record of the loaded slot as export writes its cells.
std::vector<std::string> record_cells(tio::Kind kind, int index);

// Where a command finds the save: a folder or a disk image, as the screens take it.
struct PlaceArg {
    const char* place = nullptr;         // nullptr: the current folder
    const char* path_in_image = nullptr; // the folder inside an image
};

// The first `count` operands (two at most) as PLACE and PATH-IN-IMAGE.
PlaceArg place_operands(const std::vector<std::string>& operands, size_t count);

// The lines of every value that differs between two slots' tables as a slot holds them
// (SLOT_TABLES_SIZE bytes each), as diff prints them; the loaded tables are left as either.
std::string table_differences(const uint8_t* a, const uint8_t* b);
// Each line after "slot N: ".
std::string slot_lines(int slot, const std::string& lines);

// The tables and the save file of one command, given back on every way out.
class Session {
  public:
    Session();
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Opens the place's save as the screens do (for a command that only reads: read-only,
    // beside an editor, refused while a store's journal is left); it stays open until the
    // next open.
    bool open(const PlaceArg& where, Failure* f, OpenMode mode = OpenMode::edit);
    // Loads a slot of the open save, which must have been saved.
    bool read(int slot, Failure* f);
    bool load(const PlaceArg& where, int slot, Failure* f, OpenMode mode = OpenMode::edit) {
        return open(where, f, mode) && read(slot, f);
    }
    const Place& place() const { return place_; }

  private:
    bool tables_ok_ = false;
    Place place_;
};

} // namespace cli
