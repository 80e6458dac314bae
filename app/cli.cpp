/*
 * Turns a command line into a call of one command and prints what that command gathered. main
 * hands the words after the program name to run, which finds the command by the first word, reads
 * the rest into an Options and calls the command through its row in COMMANDS. A command appends
 * its text to an Output instead of printing, so main can write it all at once and fold a failed
 * write into the exit status. Options are parsed the same way for all commands; only the few in
 * OWNED_OPTIONS are tied to particular ones here.
 */
#include "app/cli.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/cli_command.h"
#include "app/help_text.h"

namespace cli {

namespace {

using tio::Kind;

// Only a single digit passes, so "", "07" and "+3" are refused, and *slot is left as it was.
bool parse_slot(const std::string& text, int* slot) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '9') return false;
    *slot = text[0] - '0';
    return true;
}

// The options that take a value, given as "--name VALUE" or "--name=VALUE".
constexpr const char* VALUE_OPTIONS[] = {"--slot",     "--table", "--format",
                                         "--encoding", "-o",      "--from"};

// Sets an option from its value, or says what is wrong with it in *problem.
void set_option(const std::string& name, const std::string& v, Options* o, std::string* problem) {
    // A refused value still reaches its option, a bad slot as 0; parse_options stops on the
    // non-empty problem, so no command runs with it.
    int slot = 0;
    Kind kind{};
    if (name == "--slot") {
        if (!parse_slot(v, &slot)) *problem = "the slot must be 0 to 9, not '" + v + "'";
        // Repeated slots add up and each command limits their number itself; for the other options
        // here the last value wins.
        o->slots.push_back(slot);
    } else if (name == "--table") {
        if (!tio::kind_named(v, &kind))
            *problem = "no table '" + v + "': cities, rulers, generals or items";
        o->table = kind;
    } else if (name == "--format") {
        if (v != "csv" && v != "json") *problem = "the format must be csv or json, not '" + v + "'";
        o->format = v == "csv" ? Format::csv : Format::json;
    } else if (name == "--encoding") {
        if (v != "utf-8" && v != "shift_jis")
            *problem = "the encoding must be utf-8 or shift_jis, not '" + v + "'";
        o->encoding = v == "utf-8" ? Encoding::utf8 : Encoding::shift_jis;
    } else if (name == "--from") {
        o->from = v;
    } else {
        // Reached by -o alone; a name added to VALUE_OPTIONS without a branch above would end up
        // as the output path.
        o->output = v;
    }
}

// The option that takes a value named by args[i], and its value (which may be args[i + 1]);
// nullptr when args[i] names none.
const char* value_option(const std::vector<std::string>& args, size_t& i, std::string* value,
                         bool* missing) {
    const std::string& a = args[i];
    for (const char* name : VALUE_OPTIONS) {
        std::string with_value = std::string(name) + "=";
        // rfind from position 0 is a prefix test: "--slot=3" gives "3", and "--slot=" gives an
        // empty value that does not count as missing.
        if (a.rfind(with_value, 0) == 0) {
            *value = a.substr(with_value.size());
            return name;
        }
        if (a != name) continue;
        *missing = i + 1 >= args.size();
        // Moving the caller's index on keeps the value from being read again as an argument. The
        // next word is taken whatever it looks like, so "-o --help" names an output "--help".
        if (!*missing) *value = args[++i];
        return name;
    }
    return nullptr;
}

// The options that only some commands take, and those commands; any other refuses them as
// unknown.
struct OwnedOption {
    const char* name;
    std::vector<std::string_view> commands;
};
const OwnedOption OWNED_OPTIONS[] = {
    {"--dry-run", {"set", "restore"}},
    {"--where", {"set"}},
    {"--force", {"restore"}},
    {"--from", {"restore"}},
};

bool option_taken(const std::string& command, const std::string& arg) {
    for (const OwnedOption& o : OWNED_OPTIONS) {
        std::string name = o.name;
        // Both spellings count, so "--from=x" is held to the same commands as "--from"; "--fromx"
        // matches nothing here and is refused later as unknown.
        if (arg != name && arg.rfind(name + "=", 0) != 0) continue;
        return std::find(o.commands.begin(), o.commands.end(), command) != o.commands.end();
    }
    return true;
}

// Reads the options of one command line; false with the usage failure.
bool parse_options(const std::vector<std::string>& args, Options* o, Failure* f) {
    const std::string& command = args[0];
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value, problem;
        bool missing = false;
        // This has to come before the branches below, which would accept --force or --dry-run for
        // any command.
        if (!option_taken(command, a)) {
            problem = "unknown option " + a;
        } else if (a == "--help" || a == "-h") {
            o->help = true;
        } else if (a == "--no-backup") {
            o->no_backup = true;
        } else if (a == "--dry-run") {
            o->dry_run = true;
        } else if (a == "--force") {
            o->force = true;
        } else if (a == "--where") {
            // Keeps the operand count at the first --where: in "A B --where C" it is 2, and C
            // still joins the operands after it.
            if (o->where_from == SIZE_MAX) o->where_from = o->positional.size();
        } else if (a == "--") {
            // Everything after "--" becomes an operand unread, even words that begin with a dash;
            // the count marks where they start.
            o->before_dashes = o->positional.size();
            o->positional.insert(o->positional.end(), args.begin() + static_cast<long>(i) + 1,
                                 args.end());
            return true;
        } else if (const char* name = value_option(args, i, &value, &missing)) {
            if (missing)
                problem = a + " needs a value";
            else
                set_option(name, value, o, &problem);
        } else if (a.size() > 1 && a[0] == '-') {
            problem = "unknown option " + a;
        } else {
            // A lone "-" and an empty argument also count as operands.
            o->positional.push_back(a);
        }
        if (!problem.empty()) {
            *f = usage(command, problem);
            return false;
        }
    }
    return true;
}

// Declared ahead because the help row needs its address, while its body reads COMMANDS, which
// holds that row.
int run_help(const Options& o, Output& io);

const Command HELP_COMMAND = {"help", run_help, "Usage: zvedit help [COMMAND]\n",
                              "zvedit --help, or with a COMMAND its --help"};

// The commands, as the dispatcher finds them by name.
constexpr const Command* COMMANDS[] = {&EXPORT_COMMAND, &IMPORT_COMMAND, &DIFF_COMMAND,
                                       &CHECK_COMMAND,  &SET_COMMAND,    &RESTORE_COMMAND,
                                       &HELP_COMMAND};

const Command* find_command(std::string_view word) {
    for (const Command* c : COMMANDS)
        if (word == c->name) return c;
    return nullptr;
}

// "export, import, diff and help"
std::string command_names() {
    std::string names;
    // The separator goes before each name, so three names would read "a, b and c".
    for (size_t i = 0; i < std::size(COMMANDS); ++i)
        names += (i == 0                         ? ""
                  : i + 1 == std::size(COMMANDS) ? " and "
                                                 : ", ") +
                 std::string(COMMANDS[i]->name);
    return names;
}

std::string command_help(const Command& command) {
    // The row is recognised by its address; help opens no save, so the texts on places and exit
    // statuses are left off.
    if (&command == &HELP_COMMAND) return command.help;
    return std::string(command.help) + "\n" + help::COMMAND_PLACES + "\n" +
           help::COMMAND_EXIT_STATUSES;
}

int run_help(const Options& o, Output& io) {
    if (o.positional.empty()) {
        io.out += help::editor_help("zvedit") + "\n" + commands_usage();
        return CLI_DONE;
    }
    const Command* command = find_command(o.positional[0]);
    if (o.positional.size() > 1 || command == nullptr)
        return fail(usage("help", "the commands are " + command_names()), io);
    io.out += command_help(*command);
    return CLI_DONE;
}

} // namespace

std::string commands_usage() {
    std::string text = "Commands, beside the screens:\n";
    for (const Command* c : COMMANDS)
        text += "  zvedit " + std::string(c->name) + ": " + c->summary + "\n";
    return text + "`zvedit COMMAND --help` says more.\n";
}

bool is_command(std::string_view word) {
    return find_command(word) != nullptr;
}

int run(const std::vector<std::string>& args, Output& io) {
    const Command* command = args.empty() ? nullptr : find_command(args[0]);
    if (command == nullptr) {
        io.err += "zvedit: the commands are " + command_names() + "\n";
        return CLI_USAGE;
    }
    try {
        Options o;
        Failure f;
        if (!parse_options(args, &o, &f)) return fail(f, io);
        // Help is answered before the command checks its operands, but after parsing, so an
        // unknown option beside --help is still a usage failure.
        if (o.help) {
            io.out += command_help(*command);
            return CLI_DONE;
        }
        return command->run(o, io);
    } catch (const std::exception& e) {
        // Text the command had already added to io stays there, and main still prints it.
        io.err += "zvedit " + args[0] + ": stopped: " + e.what() + "\n";
        return CLI_STOPPED;
    }
}

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Output io;
    int status = run(args, io);
    // An export to a full disk or a closed pipe has not been written, whatever the command did.
    bool written = std::fwrite(io.out.data(), 1, io.out.size(), stdout) == io.out.size() &&
                   std::fflush(stdout) == 0;
    std::fwrite(io.err.data(), 1, io.err.size(), stderr);
    if (written) return status;
    std::fprintf(stderr, "zvedit %s: standard output cannot be written: %s\n", argv[1],
                 std::strerror(errno));
    // Only a status of 0 gives way to the output failure; a diff that found differences keeps its
    // 1.
    return status == CLI_DONE ? CLI_OUTPUT_FAILED : status;
}

} // namespace cli
