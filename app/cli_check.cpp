// zvedit check: every value of a save's slots that no edit screen could have given.
#include "app/check_rules.h"
#include "app/cli_command.h"
#include "app/help_text.h"
#include "save/slots.h"

namespace cli {

namespace {

// The slots to check: the one given, or every saved slot.
std::vector<int> slots_to_check(const Options& o) {
    // A slot given by number is not tested here; reading it fails if it was never saved. The
    // search below needs the save to be open already.
    if (!o.slots.empty()) return o.slots;
    std::vector<int> slots;
    for (int slot = 0; slot < SLOT_COUNT; ++slot)
        if (slot_saved(slot)) slots.push_back(slot);
    return slots;
}

int run_check(const Options& o, Output& io) {
    Failure f;
    // Each test overwrites the failure before it, so with several mistakes the last one is
    // reported.
    if (o.slots.size() > 1) f = usage("check", "give --slot at most once");
    if (o.positional.size() > 2) f = usage("check", "PLACE and a path inside an image at most");
    if (o.table || o.format || !o.output.empty() || o.encoding != Encoding::utf8 || o.no_backup ||
        o.dry_run || o.force || !o.from.empty() || o.where_from != SIZE_MAX)
        f = usage("check", "check takes PLACE, PATH-IN-IMAGE and --slot alone");
    if (f.status != CLI_DONE) return fail(f, io);
    Session session;
    if (!session.open(place_operands(o.positional, o.positional.size()), &f, OpenMode::read_only))
        return fail(f, io);
    std::string lines;
    for (int slot : slots_to_check(o)) {
        // check_slot looks at the loaded tables, so each slot must be read before it is checked. A
        // failed read returns before io.out is touched, dropping the findings of earlier slots.
        if (!session.read(slot, &f)) return fail(f, io);
        std::string found;
        for (const tio::Finding& finding : tio::check_slot())
            found += tio::finding_line(finding) + "\n";
        // A slot without findings adds nothing, so lines stays empty, and the status 0, only when
        // no slot had one.
        lines += slot_lines(slot, found);
    }
    io.out += lines;
    return lines.empty() ? CLI_DONE : CLI_FOUND;
}

} // namespace

const Command CHECK_COMMAND = {"check", run_check, help::CHECK_HELP,
                               "lists the values of a save that no edit screen could give"};

} // namespace cli
