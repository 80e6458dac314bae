// zvedit set: a field (or several) of every record of a table that meets the conditions,
// changed as import changes it and stored once.
#include "app/cli_command.h"
#include "app/help_text.h"
#include "app/set_rules.h"
#include "save/journal.h"
#include "save/slots.h"

namespace cli {

namespace {

// Set's words: [PLACE [PATH-IN-IMAGE]] TABLE FIELD=VALUE... before "--where", the conditions
// after it. The table is the word before the first value.
struct SetWords {
    // Holds pointers into the operands of the Options it was filled from, so those must outlive
    // it.
    PlaceArg where;
    tio::Kind kind = tio::Kind::generals;
    std::vector<std::string> values, conditions;
};

// Splits the words by position. For {"DIR", "generals", "A=90", "B=5"} with where_from 3, end is
// 3, first_value 2 and table 1: DIR is the place, A=90 the one value and B=5 a condition.
bool set_words(const Options& o, SetWords* w, Failure* f) {
    const std::vector<std::string>& ops = o.positional;
    // where_from is SIZE_MAX when no --where was given, and the smaller of the two then makes
    // every word come before the conditions.
    size_t end = std::min(o.where_from, ops.size());
    size_t first_value = 0;
    while (first_value < end && ops[first_value].find('=') == std::string::npos)
        ++first_value;
    // Zero means that no word is left to be the table, and end means that no value was found. This
    // check also keeps the subtraction below from wrapping.
    if (first_value == 0 || first_value == end) {
        *f = usage("set", "give TABLE and FIELD=VALUE");
        return false;
    }
    size_t table = first_value - 1;
    if (!tio::kind_named(ops[table], &w->kind)) {
        *f = usage("set", "no table '" + ops[table] + "': cities, rulers, generals or items");
        return false;
    }
    if (table > 2) {
        *f = usage("set", "PLACE and a path inside an image at most before TABLE");
        return false;
    }
    w->where = place_operands(ops, table);
    w->values.assign(ops.begin() + static_cast<long>(first_value),
                     ops.begin() + static_cast<long>(end));
    w->conditions.assign(ops.begin() + static_cast<long>(end), ops.end());
    return true;
}

// An empty problem stands for success, so a parser that fails has to fill it. The second loop
// tests it first, which keeps the message of a bad condition from being replaced. The vectors may
// end with a half-filled element after a failure, so they are of use only when this returns true.
bool parse_words(const SetWords& w, std::vector<tio::Condition>* cs,
                 std::vector<tio::Assignment>* as, Failure* f) {
    std::string problem;
    for (const std::string& word : w.conditions)
        if (!tio::parse_condition(w.kind, word, &cs->emplace_back(), &problem)) break;
    for (const std::string& word : w.values)
        if (!problem.empty() || !tio::parse_assignment(w.kind, word, &as->emplace_back(), &problem))
            break;
    if (!problem.empty()) *f = usage("set", problem);
    return problem.empty();
}

int run_set(const Options& o, Output& io) {
    Failure f;
    SetWords w;
    std::vector<tio::Condition> conditions;
    std::vector<tio::Assignment> assignments;
    if (o.slots.size() != 1) f = usage("set", "give one --slot");
    if (o.table || o.format || !o.output.empty() || o.encoding != Encoding::utf8 || o.force ||
        !o.from.empty() || o.before_dashes != SIZE_MAX)
        f = usage("set", "set takes no --table, --format, --encoding, --force, --from, -- or -o");
    // The order matters: the words are split only if the options are right, and parsed only once
    // the table is known.
    if (f.status != CLI_DONE || !set_words(o, &w, &f) ||
        !parse_words(w, &conditions, &assignments, &f))
        return fail(f, io);
    Session session;
    if (!session.load(w.where, o.slots[0], &f)) return fail(f, io);
    // Works on the slot's tables in memory, so it must follow the load. Any problem refuses the
    // whole change, even if other records were fine.
    tio::SetOutcome outcome = tio::apply_set(w.kind, conditions, assignments);
    if (!outcome.importer.problems().empty()) {
        report_problems("set", outcome.importer.problems(), io);
        return CLI_REFUSED;
    }
    // The dry run comes after the check for problems, so it refuses the same input as a real run
    // would.
    if (o.dry_run) {
        io.out += outcome.lines;
        return CLI_DONE;
    }
    store_backup = !o.no_backup;
    // When no value changes, nothing is stored but the summary is still printed, and the command
    // succeeds.
    if (outcome.importer.any_change() && !write_save(static_cast<int8_t>(o.slots[0]))) {
        io.err += save_name(session.place()) + ": " + store_failure_text() + "\n";
        return CLI_STORE_FAILED;
    }
    io.out += tio::set_summary(outcome) + "\n";
    return CLI_DONE;
}

} // namespace

const Command SET_COMMAND = {"set", run_set, help::SET_HELP,
                             "changes a field of every record that meets the conditions"};

} // namespace cli
