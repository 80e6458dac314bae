/*
 * Words for a start-up that could not open SAVEDATA.ZV or FONT.ZV, and the reading of a path to
 * one of them as its folder. The two advice functions first try to list the file folder, then look
 * at the files afresh with look_at, and line_for joins folder, state and remedy into one line.
 * That line is Shift-JIS because the folder goes through folder_words, while place_name keeps
 * UTF-8. print_advice cuts the text into pieces for dos_printf, unless show_place_advice has
 * turned it off.
 */
#include "app/place_advice.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/platform.h"
#include "console/sjis.h"
#include "save/place.h"

namespace {

constexpr const char* SAVE_NAME = "SAVEDATA.ZV";
constexpr const char* FONT_NAME = "FONT.ZV";
constexpr const char* FILE_NAMES[] = {SAVE_NAME, FONT_NAME};
constexpr size_t PIECE_BYTES = 256; // well inside dos_printf's buffer
constexpr size_t PATH_BYTES = 4096;

// What a file of the folder is, as far as start-up needs it.
enum class FileState { missing, folder, not_plain, unreadable, read_only, usable };

// The defaults describe a file with nothing wrong, which is what opened returns as {}.
struct FileLook {
    FileState state = FileState::usable;
    int error = 0; // errno of the open that failed
};

// The file opened as `mode` and closed again; `failing` with errno when it cannot be.
FileLook opened(const char* name, const char* mode, FileState failing) {
    // A null result is followed at once by the read of errno, before another call can change it.
    FILE* f = dos_fopen(name, mode);
    if (f == nullptr) return {failing, errno};
    std::fclose(f);
    return {};
}

// The kind of file is settled by dos_stat before an open is tried: opening a FIFO for reading, for
// one, would wait for a writer. A dos_stat that fails for whatever reason counts as missing.
FileLook look_at(const char* name, bool for_writing) {
    struct stat st {};
    if (!dos_stat(name, &st)) return {FileState::missing, 0};
    if (S_ISDIR(st.st_mode)) return {FileState::folder, 0};
    if (!S_ISREG(st.st_mode)) return {FileState::not_plain, 0};
    FileLook read = opened(name, "rb", FileState::unreadable);
    if (read.state != FileState::usable || !for_writing) return read;
    // "rb+" asks for write access without creating or emptying the file; "wb" would wipe the save
    // just to test it.
    return opened(name, "rb+", FileState::read_only);
}

constexpr const char* RUN_THERE =
    "Run zvedit in the folder that holds SAVEDATA.ZV and FONT.ZV, or "
    "name that folder or the disk image that holds them: zvedit PLACE.";

// What is said of a file in each state, and what to do about it.
struct StateWords {
    FileState state;
    const char* words;
    bool with_error; // the system's reason follows the words
    const char* remedy;
};

// Found by state, not by position, but the first row is also what words_for falls back on. A new
// FileState needs a row here, or it would be called missing.
constexpr StateWords STATE_WORDS[] = {
    {FileState::missing, "is missing", false, RUN_THERE},
    {FileState::folder, "is a folder, not a file", false, RUN_THERE},
    {FileState::not_plain, "is not a plain file", false, RUN_THERE},
    {FileState::unreadable, "cannot be read", true,
     "Make it readable to you (chmod u+r), or run zvedit as the files' owner."},
    {FileState::read_only, "is read-only", true,
     "Make it writable (chmod u+w), or copy both files to a folder you can write to and run "
     "zvedit there."},
    {FileState::usable, "could not be opened at start-up", false, RUN_THERE},
};

const StateWords& words_for(FileState state) {
    for (const StateWords& w : STATE_WORDS)
        if (w.state == state) return w;
    return STATE_WORDS[0];
}

// An error of 0 adds nothing; EACCES makes "is read-only" into "is read-only (Permission denied)".
std::string with_error(const char* what, int error) {
    return std::string(what) + (error != 0 ? std::string(" (") + std::strerror(error) + ")" : "");
}

// "is missing", "is read-only (Permission denied), and the editor stores into it", ...
std::string state_words(const FileLook& f) {
    const StateWords& w = words_for(f.state);
    std::string words = w.with_error ? with_error(w.words, f.error) : w.words;
    return f.state == FileState::read_only ? words + ", and the editor stores into it" : words;
}

// A path that does not fit PATH_BYTES makes getcwd fail, and "." is said instead.
std::string current_folder() {
    char cwd[PATH_BYTES];
    return getcwd(cwd, sizeof cwd) != nullptr ? cwd : ".";
}

// The file folder as the player knows it, in Shift-JIS for dos_printf: "." as the current
// folder and its path.
std::string folder_words() {
    std::string folder = file_folder();
    if (folder == ".") folder = "the current folder, " + current_folder();
    // A character takes no more bytes in Shift-JIS than in UTF-8 (a three-byte kana becomes two),
    // so the source length is room enough; the resize then cuts the buffer to the length really
    // written.
    std::string sjis(folder.size() + 1, '\0');
    sjis.resize(con::utf8_to_sjis(folder.c_str(), sjis.data(), sjis.size()));
    return sjis;
}

// The folder cannot be listed at all: that is all there is to say.
bool folder_unreadable(std::string* line) {
    // Opened only to see whether it can be, and closed at once. Callers ask this first, since the
    // files of a folder that is not there would otherwise just be called missing.
    DIR* dir = opendir(file_folder());
    if (dir != nullptr) {
        closedir(dir);
        return false;
    }
    *line = "zvedit looked in " + folder_words() + ": " + with_error("it cannot be read", errno) +
            ". " + RUN_THERE + "\n";
    return true;
}

// `also` goes between the state and the full stop, so it brings its own leading space: "FONT.ZV is
// missing (SAVEDATA.ZV is there). Run zvedit in ...".
std::string line_for(const char* name, const FileLook& f, const std::string& also) {
    return "zvedit looked in " + folder_words() + ": " + name + " " + state_words(f) + also + ". " +
           words_for(f.state).remedy + "\n";
}

bool names_a_file(const std::string& base) {
    for (const char* name : FILE_NAMES)
        if (strcasecmp(base.c_str(), name) == 0) return true;
    return false;
}

} // namespace

// "/mnt/zv/savedata.zv" gives "/mnt/zv", "FONT.ZV" gives ".", and "disk.img" comes back as it is.
// The file need not exist: a failed stat still leaves the name read as a file's, so its folder is
// the one searched.
std::string place_of_operand(const std::string& operand) {
    size_t slash = operand.find_last_of('/');
    std::string base = slash == std::string::npos ? operand : operand.substr(slash + 1);
    struct stat st {};
    if (!names_a_file(base) || (stat(operand.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        return operand;
    if (slash == std::string::npos) return ".";
    // For "/FONT.ZV" the part before the slash is empty, so the root is named outright.
    return slash == 0 ? "/" : operand.substr(0, slash);
}

bool find_named_place(const char* place, const char* path_in_image, Place* out,
                      std::string* error) {
    // No place given is passed on as null, since a std::string cannot be made from it.
    if (place == nullptr) return find_place(nullptr, path_in_image, out, error);
    std::string named = place_of_operand(place);
    return find_place(named.c_str(), path_in_image, out, error);
}

std::string save_open_advice() {
    std::string line;
    if (folder_unreadable(&line)) return line;
    FileLook save = look_at(SAVE_NAME, true);
    std::string also =
        save.state == FileState::missing ? std::string(" (") + FONT_NAME + " is there)" : "";
    return line_for(SAVE_NAME, save, also);
}

std::string font_open_advice() {
    std::string line;
    if (folder_unreadable(&line)) return line;
    // The font is only read, so a read-only one is usable; the save is looked at for writing.
    FileLook font = look_at(FONT_NAME, false);
    FileLook save = look_at(SAVE_NAME, true);
    if (font.state == FileState::missing && save.state == FileState::missing)
        return "zvedit looked in " + folder_words() + ": " + SAVE_NAME + " and " + FONT_NAME +
               " are both missing. " + RUN_THERE + "\n";
    std::string also = font.state == FileState::missing && save.state == FileState::usable
                           ? std::string(" (") + SAVE_NAME + " is there)"
                           : "";
    return line_for(FONT_NAME, font, also);
}

std::string place_name() {
    const Place& place = place_in_use();
    if (place.in_image) return place.where;
    std::string folder = file_folder();
    return folder == "." ? current_folder() : folder;
}

namespace {

bool advice_shown = true;

} // namespace

void show_place_advice(bool shown) {
    advice_shown = shown;
}

void print_advice(const std::string& text) {
    if (!advice_shown) return;
    // A lead byte is stepped over together with its second byte, so a two-byte character is never
    // split between pieces. A piece can therefore reach 257 bytes, when a pair begins at its
    // 256th; 600 single-byte characters go out as 256, 256 and 88.
    for (size_t at = 0; at < text.size();) {
        size_t end = at;
        while (end < text.size() && end - at < PIECE_BYTES)
            end += con::sjis_lead(static_cast<uint8_t>(text[end])) ? 2 : 1;
        // A lone lead byte at the very end would carry `end` one past the text.
        end = std::min(end, text.size());
        // Printed through "%s", so that a percent sign in a folder's name is not taken for a
        // format.
        dos_printf("%s", text.substr(at, end - at).c_str());
        at = end;
    }
}
