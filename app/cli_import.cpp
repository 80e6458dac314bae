// zvedit import: records read from CSV or JSON files, checked as the edit screens check them,
// and stored once.
#include <cstdio>
#include <cstring>

#include "app/cli_command.h"
#include "app/help_text.h"
#include "app/import_check.h"
#include "app/import_files.h"
#include "save/journal.h"
#include "save/slots.h"

namespace cli {

namespace {

constexpr size_t BINARY_PROBE_SIZE = 512; // the bytes looked at to tell a disk image

// A file whose first bytes hold a NUL is no CSV or JSON, but likely a disk image.
bool binary_file(const std::string& path) {
    char head[BINARY_PROBE_SIZE];
    FILE* in = std::fopen(path.c_str(), "rb");
    if (in == nullptr) return false;
    size_t n = std::fread(head, 1, sizeof head, in);
    std::fclose(in);
    return std::memchr(head, '\0', n) != nullptr;
}

void report_notes(const tio::Importer& importer, Output& io) {
    for (const tio::Problem& note : importer.notes())
        io.err += note.where + ": " + note.message + "\n";
}

// Import's operands: PLACE [PATH-IN-IMAGE] before a "--" and the files after it; without
// "--", a first operand that is a folder is the PLACE and the rest are files.
bool import_operands(const Options& o, PlaceArg* where, std::vector<std::string>* files) {
    const std::vector<std::string>& ops = o.positional;
    size_t first_file = 0;
    if (o.before_dashes != SIZE_MAX) {
        if (o.before_dashes > 2) return false;
        first_file = o.before_dashes;
    } else if (!ops.empty() && is_folder(ops[0])) {
        first_file = 1;
    }
    if (first_file > 0) where->place = ops[0].c_str();
    if (first_file > 1) where->path_in_image = ops[1].c_str();
    files->assign(ops.begin() + static_cast<long>(first_file), ops.end());
    return true;
}

int run_import(const Options& o, Output& io) {
    Failure f;
    PlaceArg where;
    std::vector<std::string> files;
    if (!import_operands(o, &where, &files))
        f = usage("import", "PLACE and a path inside an image at most before --");
    if (o.slots.size() != 1) f = usage("import", "give one --slot");
    if (files.empty()) f = usage("import", "give the files to import");
    if (o.table || o.format || !o.output.empty())
        f = usage("import", "--table, --format and -o belong to export");
    if (o.before_dashes == SIZE_MAX && !files.empty() && where.place == nullptr &&
        binary_file(files[0]))
        f = usage("import", files[0] +
                                " is no CSV or JSON file; a disk image goes before --, "
                                "the files after it: zvedit import " +
                                files[0] + " --slot N -- FILE...");
    if (f.status != CLI_DONE) return fail(f, io);
    Session session;
    if (!session.load(where, o.slots[0], &f)) return fail(f, io);
    tio::Importer importer;
    for (const std::string& file : files) {
        InputFailure failure;
        if (!import_file(file, o.encoding == Encoding::shift_jis, importer, &failure)) {
            io.err += failure.line + "\nzvedit import: nothing was stored\n";
            return failure.status;
        }
    }
    report_notes(importer, io);
    if (!importer.problems().empty()) {
        report_problems("import", importer.problems(), io);
        return CLI_REFUSED;
    }
    store_backup = !o.no_backup;
    if (importer.any_change() && !write_save(static_cast<int8_t>(o.slots[0]))) {
        io.err += save_name(session.place()) + ": " + store_failure_text() + "\n";
        return CLI_STORE_FAILED;
    }
    io.out += tio::change_summary(importer) + "\n";
    return CLI_DONE;
}

} // namespace

const Command IMPORT_COMMAND = {"import", run_import, help::IMPORT_HELP,
                                "checks records read from CSV or JSON and stores them"};

} // namespace cli
