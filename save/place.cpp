/*
 * Finds where the save and its font are, in a folder or inside a disk image, and keeps that choice
 * for the rest of the program. find_place fills a Place, searching an image through one
 * descriptor, and use_place makes it the one in use, which the later functions read. For an image,
 * read_place_font and open_place_save then work on that same descriptor, the latter making the
 * save the medium. Around a store, the last four functions keep a hash of the save and check it
 * and the search's proof; for a plain folder they let everything through.
 */
#include "save/place.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console/platform.h"
#include "console/sjis.h"
#include "disk/search.h"
#include "disk/source.h"
#include "save/font.h"
#include "save/medium.h"
#include "save/slots.h"
#include "save/store_io.h"

namespace {

constexpr const char* SAVE_NAME = "SAVEDATA.ZV";
constexpr const char* FONT_NAME = "FONT.ZV";
// These index FolderFound::files, so they must keep the order of the name list that from_image
// gives to search_image.
constexpr size_t SAVE_AT = 0, FONT_AT = 1; // in the names searched
constexpr size_t TEXT_MAX = 4096;          // a path or a line of a message
constexpr uint64_t FONT_BYTES_READ = uint64_t{FONT_RECORDS} * FONT_RECORD_SIZE; // no more is read

Place in_use;
// use_font_bytes is given this vector's address, so it has to outlive the call that fills it.
std::vector<uint8_t> font_bytes;

// Text with Shift-JIS names in it (from the image) as UTF-8, for the terminal.
std::string utf8_of(const std::string& sjis) {
    char out[TEXT_MAX];
    con::stdout_text_utf8(sjis.c_str(), out, sizeof out);
    return out;
}

std::string sjis_of(const std::string& utf8) {
    char out[TEXT_MAX];
    con::utf8_to_sjis(utf8.c_str(), out, sizeof out);
    return out;
}

// The components of a path inside an image, split on '/' and '\' before they are made
// Shift-JIS (whose second bytes can be 0x5C).
std::vector<std::string> path_parts(const std::string& utf8) {
    // Empty components are dropped: "/GAMES//ZORVAN/" gives GAMES and ZORVAN. After the last
    // separator, at equals the length, so one more pass finds nothing and ends the loop.
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= utf8.size()) {
        size_t end = utf8.find_first_of("/\\", at);
        if (end == std::string::npos) end = utf8.size();
        if (end > at) parts.push_back(sjis_of(utf8.substr(at, end - at)));
        at = end + 1;
    }
    return parts;
}

// Unlike the fail of save/medium.cpp, this one writes without a null check, so callers must pass a
// real string.
bool fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

std::string where_of(const std::string& image, const disk::FolderFound& f) {
    return image + ": " + utf8_of(disk::place_name(f.volume, f.path));
}

// One line for each folder that holds both files, when there is more than one.
std::string several(const std::string& image, const std::vector<const disk::FolderFound*>& both) {
    std::string text = image + ": " + std::to_string(both.size()) + " folders hold " + SAVE_NAME +
                       " and " + FONT_NAME + "; name one after the image:\n";
    for (const disk::FolderFound* f : both)
        text += where_of(image, *f) + "\n";
    return text;
}

// What is missing when no folder holds both files.
std::string missing(const std::string& image, const disk::SearchResult& r, const char* path) {
    // With no folder to speak of, problems met by the search come first, since they may be why
    // nothing was found; only without them is the folder or the pair of files reported as absent.
    if (r.folders.empty()) {
        std::string text;
        for (const std::string& p : r.problems)
            text += image + ": " + utf8_of(p) + "\n";
        if (!text.empty()) return text;
        if (path != nullptr) return image + ": no folder " + path + " in the image\n";
        return image + ": neither " + SAVE_NAME + " nor " + FONT_NAME + " is in the image\n";
    }
    const disk::FolderFound& f = r.folders.front();
    if (f.present() == 0)
        return where_of(image, f) + ": neither " + SAVE_NAME + " nor " + FONT_NAME + " is there\n";
    // Exactly one of the two is present here: a folder with both would have kept from_image from
    // calling this, and one with neither has returned above.
    const bool has_save = f.files[SAVE_AT].present;
    return where_of(image, f) + " holds " + (has_save ? SAVE_NAME : FONT_NAME) + " but no " +
           (has_save ? FONT_NAME : SAVE_NAME) + "\n";
}

bool from_image(const std::string& image, int fd, uint64_t size, const char* path, Place* out,
                std::string* error) {
    disk::Source source = disk::file_source(fd, size);
    disk::ImagePath typed; // "2:/GAMES/ZORVAN": the partition, then the path
    std::string problem;
    if (path != nullptr && !disk::parse_image_path(path, &typed, &problem))
        return fail(error, image + ": " + problem + "\n");
    // A path of separators alone gives an empty list, yet it is still passed as a list; only a
    // path not given at all becomes nullptr below.
    const std::vector<std::string> parts = path_parts(typed.path);
    disk::SearchResult r;
    if (!disk::search_image(source, {SAVE_NAME, FONT_NAME}, path != nullptr ? &parts : nullptr,
                            typed.partition, &r, &problem))
        return fail(error, image + ": " + utf8_of(problem) + "\n");
    // Pointers into r.folders, good only while r lives and is not changed; what is kept is copied
    // into *out below.
    std::vector<const disk::FolderFound*> both;
    for (const disk::FolderFound& f : r.folders)
        if (f.present() == 2) both.push_back(&f);
    if (both.size() > 1) return fail(error, several(image, both));
    if (both.empty()) return fail(error, missing(image, r, path));
    const disk::FolderFound& f = *both.front();
    if (!f.error.empty()) return fail(error, image + ": " + utf8_of(f.error) + "\n");
    const disk::FileFound& save = f.files[SAVE_AT];
    // Only too short a save is refused here; one over SAVE_SIZE_LIMIT is refused when
    // take_image_save opens it.
    if (save.size < static_cast<uint64_t>(SAVE_FILE_SIZE))
        return fail(error, where_of(image, f) + ": " + SAVE_NAME + " is " +
                               std::to_string(save.size) + " bytes long, but a save file needs " +
                               std::to_string(SAVE_FILE_SIZE) + " bytes\n");
    *out = Place{};
    out->in_image = true;
    out->image = image;
    out->where = where_of(image, f);
    out->save_runs = save.runs;
    out->save_proof = save.proof;
    out->write_protected = utf8_of(r.write_protected);
    out->save_size = save.size;
    out->font_found = true;
    out->font_runs = f.files[FONT_AT].runs;
    out->font_size = f.files[FONT_AT].size;
    return true;
}

// Read the bytes of runs from the holder, at most `limit` of them.
bool read_runs(int fd, const ByteRuns& runs, uint64_t limit, std::vector<uint8_t>* out) {
    out->clear();
    for (const ByteRun& r : runs) {
        if (out->size() >= limit) break;
        // The last run taken is cut to fit: with runs of 1000 and 500 bytes and a limit of 1200,
        // the second gives 200. Runs that hold less than the limit are no failure; the result is
        // just shorter.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(r.length, limit - out->size()));
        const size_t at = out->size();
        out->resize(at + n);
        if (!pread_all(fd, out->data() + at, n, static_cast<off_t>(r.offset))) return false;
    }
    return true;
}

// Open the image once, read-write when its file allows it, else read-only (the store is then
// refused, and reading goes on); *st is then what the descriptor opened. false with errno.
bool open_image(const char* path, ImageFile* file, struct stat* st) {
    constexpr int FLAGS = O_CLOEXEC | O_NONBLOCK;
    file->fd = open_file(path, O_RDWR | FLAGS);
    file->writable = file->fd >= 0;
    // Only refusals that concern writing are tried again read-only; another error, such as a
    // missing file, would meet the second open too. writable stays false, which later makes
    // open_place_save refuse an edit.
    if (file->fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM || errno == ETXTBSY))
        file->fd = open_file(path, O_RDONLY | FLAGS);
    if (file->fd < 0) return false;
    // The path may name something else since find_place looked at it, so the kind is checked again
    // on the descriptor. On a failure the descriptor is left open in *file, whose destructor
    // closes it.
    if (store_calls.fstat(file->fd, st) != 0 || !S_ISREG(st->st_mode)) {
        errno = EINVAL;
        return false;
    }
    return clear_nonblock(file->fd);
}

} // namespace

// Places share an ImageFile through a shared pointer, so the descriptor closes when the last Place
// holding it goes, not when one copy does.
ImageFile::~ImageFile() {
    if (fd >= 0) store_calls.close(fd);
}

bool find_place(const char* place, const char* path_in_image, Place* out, std::string* error) {
    *out = Place{};
    if (place == nullptr) {
        out->folder = ".";
        return true;
    }
    struct stat st {};
    if (store_calls.stat_path(place, &st) != 0)
        return fail(error, std::string(place) + ": no such folder or disk image\n");
    if (S_ISDIR(st.st_mode)) {
        if (path_in_image != nullptr)
            return fail(error, std::string(place) +
                                   ": a folder; a path inside is given only after a disk image\n");
        out->folder = place;
        return true;
    }
    if (!S_ISREG(st.st_mode))
        return fail(error, std::string(place) + ": neither a folder nor a disk image file\n");
    auto file = std::make_shared<ImageFile>();
    // This refills st from the descriptor, so the size, device and inode used below belong to the
    // file that is searched, not to what the path named earlier.
    if (!open_image(place, file.get(), &st))
        return fail(error, std::string(place) + ": cannot be read: " + std::strerror(errno) + "\n");
    if (!from_image(place, file->fd, static_cast<uint64_t>(st.st_size), path_in_image, out, error))
        return false;
    // Set only after from_image, which assigns a fresh Place to *out and would wipe them.
    out->device = static_cast<uint64_t>(st.st_dev);
    out->inode = static_cast<uint64_t>(st.st_ino);
    out->file = std::move(file);
    return true;
}

void use_place(const Place& place) {
    // The copy shares the open image file, so the descriptor stays open after the caller's Place
    // is gone.
    in_use = place;
    if (!place.in_image && !place.folder.empty()) set_file_folder(place.folder.c_str());
}

const Place& place_in_use() {
    return in_use;
}

bool read_place_font(std::string* error) {
    // Withdrawn before the vector is refilled, so a read that fails half way does not leave a
    // partial font in use. A plain folder stops here, with no bytes given.
    use_font_bytes(nullptr);
    if (!in_use.in_image) return true;
    const int fd = in_use.file ? in_use.file->fd : -1;
    bool read = fd >= 0 && read_runs(fd, in_use.font_runs, FONT_BYTES_READ, &font_bytes);
    if (!read) return fail(error, "\n" + in_use.where + ": " + FONT_NAME + " cannot be read\n");
    use_font_bytes(&font_bytes);
    return true;
}

bool open_place_save(std::string* error, OpenMode mode) {
    const std::string nothing = "; nothing was written to it\n";
    if (!in_use.file || (mode == OpenMode::edit && !in_use.file->writable))
        return fail(error, "\n" + in_use.image + " cannot be opened for writing" + nothing);
    // The search's own descriptor, shared: what was searched is what is read and stored.
    int fd = duplicate_fd(in_use.file->fd);
    if (fd < 0) return fail(error, "\n" + in_use.image + " cannot be read" + nothing);
    // The medium owns the duplicate and closes it on failure or with the stream, while the
    // descriptor in in_use.file stays open for another attempt.
    if (!take_image_save(fd, in_use.image, in_use.save_runs, in_use.save_size, error, mode))
        return false;
    SaveMedium& m = save_medium();
    // The search's proof, made through this descriptor, stands for the open: every store
    // proves the save again before it writes. A disk marked write-protected takes no edit.
    const bool replaced = m.device != in_use.device || m.inode != in_use.inode;
    if (replaced || (mode == OpenMode::edit && !in_use.write_protected.empty()))
        return fail(error, "\n" + in_use.where + ": " +
                               (replaced ? "the image was replaced since it was searched"
                                         : in_use.write_protected) +
                               "; nothing was written to it\n");
    return true;
}

bool note_image_read() {
    SaveMedium& m = save_medium();
    if (!in_use.in_image || m.mode != OpenMode::edit) return true;
    // medium_sum sets the sum even when a read fails, so known_sum means something only while
    // sum_known is true. A read-only session skips this, as it makes no store.
    m.sum_known = medium_sum(m, &m.known_sum);
    return m.sum_known;
}

bool reprove_image_save(std::string* why) {
    if (!in_use.in_image) return true;
    const SaveMedium& m = save_medium();
    std::string problem;
    // The length is the one noted when the medium was opened. With no medium open, problem stays
    // empty and the general line below is given.
    if (m.fd >= 0 &&
        disk::reprove_file(disk::file_source(m.fd, m.holder_size), in_use.save_proof, &problem))
        return true;
    *why = problem.empty() ? std::string(SAVE_NAME) + " cannot be read again" : utf8_of(problem);
    return false;
}

bool image_save_as_known() {
    if (!in_use.in_image) return true;
    const SaveMedium& m = save_medium();
    uint64_t now = 0;
    // Reads the whole save again, so a byte changed by another program since the last read or
    // store makes this false. It is false too when no sum is known or the reading fails.
    return m.fd >= 0 && m.sum_known && medium_sum(m, &now) && now == m.known_sum;
}

void note_image_store() {
    if (!in_use.in_image) return;
    SaveMedium& m = save_medium();
    // Has to follow a store: the old sum describes the bytes before it, and image_save_as_known
    // would then take the editor's own change for a foreign one.
    m.sum_known = medium_sum(m, &m.known_sum); // unknown: no store until a read notes it
}
