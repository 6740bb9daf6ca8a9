// mira-archive create [options] -o OUT PATH...: makes a RAR 2.0 archive (solid by default) of the
// given files and directories, or with --sfx an installer: the stub's bytes, then the archive.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/archive_writer/archive_create.h"
#include "tools/commands.h"
#include "tools/create_progress.h"
#include "tools/exit_status.h"
#include "tools/installer_stub.h"
#include "tools/tool_support.h"

namespace {

// Turns the command line of `create` into one call of writer::CreateArchive and reports what came
// of it. SetupCreate binds the options to the file-wide g_create, the parser fills that record,
// and RunCreate then reads it, so the set-up and the parse must both be over before the command
// runs. RunCreate makes its own checks first (stub, path list, date, terminal), so a failure there
// ends the command before an archive is begun. The helpers below report a failure through an
// `error` string, which RunCreate prints and turns into an exit status.
struct CreateArguments {
    std::string output;
    std::string root = ".";
    std::vector<std::string> paths;
    bool installer = false;   // --sfx, with or without a STUB
    std::string stub;         // empty: the stub installed beside the tool
    std::vector<std::string> excludes;
    std::string filesFrom;
    bool followLinks = false;
    bool skipLinks = false;
    bool noSolid = false;
    bool group = false;
    bool quiet = false;
    bool counts = false;
    int level = writer::DEFAULT_LEVEL;
};

constexpr const char* SOURCE_DATE_EPOCH = "SOURCE_DATE_EPOCH";

// The reproducible-builds date: unset (or empty) is none; anything but a decimal count of seconds
// since 1970 is an error.
bool LatestDate(std::optional<std::time_t>& latest, std::string& error)
{
    const char* text = std::getenv(SOURCE_DATE_EPOCH);
    // `latest` is left untouched here, so the caller's empty optional goes on meaning that no date
    // limit was set.
    if (text == nullptr || *text == '\0')
        return true;
    bool digits = true;
    // strtoll alone would be too lenient: it skips leading blanks, takes a sign and stops quietly
    // at the first stray character, so "12x" would pass as 12. Checking every character first
    // turns away " 5", "-1" and "12x" alike.
    for (const char* c = text; *c != '\0'; c++)
        digits = digits && *c >= '0' && *c <= '9';
    // strtoll sets errno on overflow but does not clear it on success, so an ERANGE left by an
    // earlier call would make a good date look too large.
    errno = 0;
    const long long seconds = digits ? std::strtoll(text, nullptr, 10) : 0;
    // The cast there and back catches a time_t narrower than long long: with 32 bits, 4294967296
    // would come back as 0 and differ. Where time_t has 64 bits the comparison holds, and ERANGE
    // is what stops a count that is too large.
    if (!digits || errno == ERANGE || static_cast<long long>(static_cast<std::time_t>(seconds)) != seconds) {
        error = std::string(SOURCE_DATE_EPOCH) + "=\"" + text + "\": not a count of seconds since 1970-01-01 00:00 UTC";
        return false;
    }
    latest = static_cast<std::time_t>(seconds);
    return true;
}

// --files-from: one path a line (a CR before the line's end is dropped, empty lines are passed
// over); "-" reads standard input.
bool ReadPathList(const std::string& source, std::vector<std::string>& paths, std::string& error)
{
    // Declared outside the branch because `in` below may refer to it until the function returns.
    // It stays unopened when standard input is read.
    std::ifstream file;
    if (source != "-") {
        file.open(source);
        if (!file) {
            error = source + ": cannot be read: " + std::strerror(errno);
            return false;
        }
    }
    std::istream& in = source == "-" ? std::cin : file;
    std::string line;
    while (std::getline(in, line)) {
        // The CR goes before the test for an empty line, so a blank line of a CR LF file, read as
        // a lone CR, is passed over too instead of becoming an empty path.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Paths are appended, so those already in the list keep their place in front.
        if (!line.empty())
            paths.push_back(line);
    }
    // getline ends the loop at the end of the input and on a read error alike; bad() tells the
    // error apart. Without this test a list cut short would quietly make an archive with files
    // left out. The paths read so far stay in `paths`, so a caller must not use them after false.
    if (in.bad()) {
        error = (source == "-" ? std::string("standard input") : source) + ": cannot be read";
        return false;
    }
    return true;
}

// --exclude: a pattern matches the whole name as list/test/extract's NAME|GLOB does (a folder
// brings its contents, `*` stays within one name, ASCII case ignored); one without a separator
// matches any single name along the path as well, so that "*.bak" leaves out every such file.
class Exclusions {
public:
    // Both selections come from the same patterns: whole_ gets all of them, anyName_ just those
    // that can match a single name.
    explicit Exclusions(const std::vector<std::string>& patterns) : whole_(patterns), anyName_(WithoutSeparator(patterns)) {}
    bool Excludes(const std::string& relativePath)
    {
        // A selection that takes everything stands here for an empty pattern list, which must
        // exclude nothing rather than the whole tree. This has to be asked before Selects.
        if (whole_.SelectsAll())
            return false;
        if (whole_.Selects(relativePath))
            return true;
        if (anyName_.SelectsAll())
            return false;
        // Tries the names along the path one by one: "src/old/a.bak" is asked as "src", "old" and
        // "a.bak", so a pattern "old" excludes all that lies under that folder.
        for (size_t start = 0;;) {
            const size_t slash = relativePath.find('/', start);
            // For the last name `slash` is npos, and the huge count that the subtraction gives is
            // cut by substr to the end of the string. `start` is at most the path's length, even
            // after a trailing slash, so substr does not throw.
            if (anyName_.Selects(relativePath.substr(start, slash - start)))
                return true;
            if (slash == std::string::npos)
                return false;
            start = slash + 1;
        }
    }

private:
    // Static because it runs while the members are still being initialised, when there is no
    // finished object to work on.
    static std::vector<std::string> WithoutSeparator(const std::vector<std::string>& patterns)
    {
        std::vector<std::string> result;
        for (const std::string& p : patterns) {
            if (p.find_first_of("/\\") == std::string::npos)
                result.push_back(p);
        }
        return result;
    }
    EntrySelection whole_;
    EntrySelection anyName_;
};

void PrintCounts(FILE* to, const writer::SymbolCounts& c)
{
    // The strings CountOf returns are temporaries that live until the end of the whole fprintf
    // call, so their c_str() pointers hold while it prints. Storing such a pointer for a later
    // statement would leave it dangling.
    std::fprintf(to, "symbols: %s (256), %s (257-260), %s (261-268), %s (270-297), %s (269)\n",
                 (CountOf(c.literals, "literal", "literals") + ", " + CountOf(c.repeatLast, "repeat", "repeats")).c_str(),
                 CountOf(c.recent, "recent-distance match", "recent-distance matches").c_str(),
                 CountOf(c.shortMatches, "short match", "short matches").c_str(),
                 CountOf(c.matches, "match", "matches").c_str(),
                 CountOf(c.newTables, "table change", "table changes").c_str());
    // The casts match %llu, since uint64_t is unsigned long on some platforms and unsigned long
    // long on others.
    std::fprintf(to, "tables: %s, %llu with the keep flag; runs: %llu of 16, %llu of 17, %llu of 18\n",
                 CountOf(c.tableHeaders, "header", "headers").c_str(), static_cast<unsigned long long>(c.keepFlag),
                 static_cast<unsigned long long>(c.repeatRuns), static_cast<unsigned long long>(c.shortZeroRuns),
                 static_cast<unsigned long long>(c.longZeroRuns));
}

// Returns the status it was given, so that a caller can print and leave in one statement.
int Failure(int status, const std::string& message)
{
    std::fprintf(stderr, "mira-archive: %s\n", message.c_str());
    return status;
}

// For use before CreateArchive is called, when it is certain that no output exists; the second
// line tells the user so.
int Refused(const std::string& message)
{
    std::fprintf(stderr, "mira-archive: %s\nmira-archive: nothing written\n", message.c_str());
    return STATUS_REFUSED;
}

// At file scope because the option parser keeps references to these fields from SetupCreate until
// the parse, and RunCreate takes no arguments through which they could be passed.
CreateArguments g_create;

}  // namespace

// Checks the arguments, fills CreateOptions, runs the writer and prints the outcome. The options
// are a copy, so g_create stays as parsed.
int RunCreate()
{
    const CreateArguments& args = g_create;
    writer::CreateOptions options;
    options.output = args.output;
    options.root = args.root;
    options.paths = args.paths;
    std::string error;
    StubFacts stub;
    if (args.installer) {
        // An empty path from DefaultStubPath means failure, with the reason in `error`; the test
        // below then stops before InspectStub is called. `stub` keeps the facts found for the
        // message printed at the end.
        options.stub = args.stub.empty() ? DefaultStubPath(error) : args.stub;
        if (options.stub.empty() || !InspectStub(options.stub, stub, error))
            return Refused(error);
    }
    options.solid = !args.noSolid;
    options.groupByKind = args.group;
    options.level = args.level;
    // Adds to options.paths, which already holds the paths of the command line, so the listed ones
    // are archived after them.
    if (!args.filesFrom.empty() && !ReadPathList(args.filesFrom, options.paths, error))
        return Failure(STATUS_UNREADABLE, error);
    // Asked after the list is read, because --files-from alone may supply every path.
    if (options.paths.empty())
        return Failure(STATUS_USAGE, "no PATH to archive, neither on the command line nor in --files-from");
    if (!LatestDate(options.latestDate, error))
        return Failure(STATUS_USAGE, error);
    const bool toStandardOutput = args.output == writer::STANDARD_OUTPUT;
    // Tested before any file is packed, so the user does not wait for an archive that cannot be
    // delivered.
    if (toStandardOutput && isatty(STDOUT_FILENO))
        return Failure(STATUS_USAGE, "standard output is a terminal; an archive is not written there (redirect it, or "
                                     "name a file with -o)");
    // Standard output carries the archive itself then: what is said goes to standard error.
    FILE* said = toStandardOutput ? stderr : stdout;
    // With neither flag a link is refused. SetupCreate lets the parser reject both flags together,
    // so the order of the tests decides nothing.
    options.walk.links = args.followLinks ? writer::LinkHandling::FOLLOW
                         : args.skipLinks ? writer::LinkHandling::SKIP
                                          : writer::LinkHandling::REFUSE;
    // Must outlive the CreateArchive call, since the callback below holds it by reference.
    Exclusions exclusions(args.excludes);
    options.walk.excluded = [&](const std::string& path) { return exclusions.Excludes(path); };
    std::optional<CreateProgress> progress;
    // The progress display is made once the total is known. Until then the optional is empty, and
    // the other callbacks test it because using an empty optional is undefined behaviour.
    options.onStart = [&](uint64_t total) { progress.emplace(total, !args.quiet); };
    options.onFile = [&](const std::string& path) {
        if (progress)
            progress->SetFile(path);
    };
    options.onProgress = [&](uint64_t done, uint64_t) {
        if (progress)
            progress->Update(done);
    };
    writer::CreateReport report;
    std::vector<std::string> errors;
    const int result = writer::CreateArchive(options, report, errors);
    // Ends the progress display before anything else is printed, so that messages do not run into
    // it. It is still empty when the writer failed before calling onStart.
    if (progress)
        progress->Finish();
    // Warnings and errors are printed whatever the result, and -q does not silence them.
    for (const std::string& w : report.warnings)
        std::fprintf(stderr, "mira-archive: warning: %s\n", w.c_str());
    for (const std::string& e : errors)
        std::fprintf(stderr, "mira-archive: %s\n", e.c_str());
    if (result == writer::CREATE_REFUSED) {
        std::fprintf(stderr, "mira-archive: nothing written\n");
        return STATUS_REFUSED;
    }
    // Every result other than success or refusal gets this one status, without the claim that
    // nothing was written.
    if (result != writer::CREATE_OK)
        return STATUS_WRITE_FAILED;
    // Goes to standard error even when the summary below goes to standard output.
    if (args.installer && !args.quiet)
        std::fprintf(stderr, "mira-archive: %s %s\n", toStandardOutput ? "the installer" : args.output.c_str(),
                     DescribeWhereItRuns(stub).c_str());
    if (!args.quiet) {
        // The line is built in pieces and ended by the last fprintf, so the optional parts follow
        // on it, as in ", behind a 4096-byte stub, 2 stored".
        std::fprintf(said, "%s: %s, %s, %s in, %s out (%s)", toStandardOutput ? "standard output" : args.output.c_str(),
                     CountOf(report.files, "file", "files").c_str(),
                     CountOf(report.directories, "directory", "directories").c_str(),
                     CountOf(report.bytesIn, "byte", "bytes").c_str(), CountOf(report.bytesOut, "byte", "bytes").c_str(),
                     FormatRatio(report.bytesOut, report.bytesIn).c_str());
        if (report.stubBytes != 0)
            std::fprintf(said, ", behind a %llu-byte stub", static_cast<unsigned long long>(report.stubBytes));
        if (report.storedFiles != 0)
            std::fprintf(said, ", %llu stored", static_cast<unsigned long long>(report.storedFiles));
        std::fprintf(said, "\n");
    }
    // Independent of -q: the counts were asked for by name. They follow `said`, so they do not end
    // up inside an archive on standard output.
    if (args.counts)
        PrintCounts(said, report.counts);
    return STATUS_OK;
}

// Only registers the options; the fields of g_create hold their defaults until the parser runs.
void SetupCreate(CLI::App& create)
{
    CreateArguments& args = g_create;
    // Indexed by level minus MIN_LEVEL, so entry 0 describes -1 and entry 4 describes -5.
    static constexpr const char* LEVEL_TEXTS[] = {
        "fastest: short match searches, the first match taken",
        "lazy matching: a better match one byte on is waited for",
        "deeper searches and longer lazy matching (the default)",
        "near-optimal parse of each stretch",
        "smallest: near-optimal parse over the deepest searches",
    };
    // A level added without its text would make the loop below read past the array; this stops the
    // build instead.
    static_assert(std::size(LEVEL_TEXTS) == writer::MAX_LEVEL - writer::MIN_LEVEL + 1, "one text a level");
    // The text spells out levels, the default level and size limits as plain words, so a change to
    // those constants must be made here by hand too.
    create.footer(
        "Archives every PATH (relative to the root, -C; then those of --files-from) under its own name; a\n"
        "directory brings its whole tree, and \".\" the root's contents. Order: the paths as given, each\n"
        "directory before its contents, contents sorted by name. Names are stored in code page 850 with\n"
        "backslashes.\n"
        "--exclude PATTERN leaves out what matches, and all under a folder that does: `*` and `?` do not\n"
        "cross a folder separator ('/' or '\\' in PATTERN), the case of ASCII letters is ignored as OS/2\n"
        "ignores it (as in list/test/extract's NAME|GLOB). A PATTERN with a separator matches the whole\n"
        "name from the root (\"doc/*.tmp\"); one without matches any single name on the way too\n"
        "(\"*.bak\" leaves out every .bak file, \"CVS\" every CVS folder).\n"
        "Refused, so that nothing is written: a name code page 850 cannot spell, one longer than 259 bytes,\n"
        "an absolute path, a path with an empty, \".\" or \"..\" component, a character OS/2 names cannot\n"
        "hold (\\ : * ? \" < > | and control characters), an OS/2 device name (CON, NUL, LPT1, ...), two\n"
        "names OS/2 would take for one, a file over 4 GiB. Symbolic links and special files (devices,\n"
        "pipes, sockets) are REFUSED too. A link can instead be followed (--follow-links: what it points\n"
        "to is stored under its name; a folder link back to a folder it lies in, and a link that leads\n"
        "nowhere, are refused) or left out (--skip-links, each named on standard error). Special files are\n"
        "always refused.\n"
        "A folder with no file under it is stored, with a warning: the installer makes no such folder.\n"
        "Dates are stored in local time, as DOS dates (2-second steps). With SOURCE_DATE_EPOCH set (seconds\n"
        "since 1970; anything else is an error), a date later than it is stored as it: TZ=UTC together\n"
        "with SOURCE_DATE_EPOCH gives the same bytes from the same files on any machine.\n"
        "--sfx takes the installer stub mira-install: by default the one installed beside this tool (in\n"
        "../lib/mirrandel from its folder, in the build tree as in an install; an argument right after\n"
        "--sfx that is not an option is taken as STUB, so put PATHs elsewhere); a STUB given must be that\n"
        "program (an ELF executable carrying the stub's mark): any other file is refused. The stub must be\n"
        "at most 131053 bytes (0x1FFED), the last offset at which the installer finds its archive, and must\n"
        "not itself look like an archive to it. Unless -q, standard error then says where the installer\n"
        "will run: the folders in which it looks for libos2.so.1, and which of them holds it here.\n"
        "Levels -1 (fastest) to -5 (smallest); the default is -3. The archive is written to a temporary\n"
        "file beside OUT, read back, then renamed into place; an interrupt leaves no file behind. With\n"
        "-o - it is built in memory and written to standard output only once complete (never to a\n"
        "terminal), and the summary goes to standard error.\n"
        "On a terminal, standard error shows a progress bar (percentage, MB/s, time left, the file being\n"
        "packed), cut to the terminal's width; nothing of it when standard error is not a terminal, or with -q.\n"
        "A file whose stored name is longer than 251 bytes is stored with a warning (name and length): under\n"
        "a target as short as C:\\MIRA\\ the installer's 259-character paths cannot hold it. One longer than\n"
        "256 bytes fits no target at all (not even C:\\) and is refused.");
    create.add_option("-o,--output", args.output, "archive or installer to write; - for standard output")
        ->required()
        ->type_name("OUT");
    // Not marked as required, since --files-from can take its place; RunCreate checks that one of
    // them gave a path.
    create.add_option("PATH", args.paths, "files and directories to archive")->type_name("");
    create.add_option("--files-from", args.filesFrom, "also archive the paths FILE lists, one a line; - reads standard input")
        ->type_name("FILE");
    // A vector option would otherwise swallow the arguments after it: in `--exclude "*.bak" src`,
    // src would become a second pattern. With extra arguments off, each --exclude takes one value
    // and src stays a PATH.
    create.add_option("--exclude", args.excludes, "leave out what PATTERN matches (repeatable)")
        ->type_name("PATTERN")
        ->allow_extra_args(false);
    // Kept in a variable because --skip-links names it below as the flag it cannot be combined
    // with.
    CLI::Option* follow = create.add_flag("--follow-links", args.followLinks, "store what each symbolic link points to");
    create.add_flag("--skip-links", args.skipLinks, "leave symbolic links out, naming each on standard error")
        ->excludes(follow);
    create.add_option("-C,--root", args.root, "directory the paths are relative to (default: the current one)")
        ->type_name("ROOT");
    // STUB is optional, so that `--sfx -o OUT` takes the installed stub and leaves -o its own.
    CLI::Option* sfx = create.add_option("--sfx", args.stub,
                                         "write the installer stub first, making an installer; without STUB the one "
                                         "installed beside this tool")
        ->type_name("STUB")
        ->expected(0, 1);
    create.add_flag("--no-solid", args.noSolid, "start every file afresh; store files that would not shrink");
    create.add_flag("--group", args.group,
                     "directories first, then files of a kind (by their first bytes, then their extension) next to "
                     "each other, which packs a solid archive smaller");
    create.add_flag("-q,--quiet", args.quiet, "no progress and no summary");
    create.add_flag("--counts", args.counts, "print how often each kind of symbol was used");
    for (int level = writer::MIN_LEVEL; level <= writer::MAX_LEVEL; level++) {
        const std::string name = "-" + std::to_string(level);
        // `level` is captured by value, as the loop variable is gone when the parser calls this.
        // `args` needs no capture: it is a reference to the static g_create, so it is still good
        // after this function returns.
        create.add_flag_callback(name, [level] { args.level = level; }, LEVEL_TEXTS[level - writer::MIN_LEVEL]);
    }
    // Runs as the arguments are parsed, before the command: whether --sfx was given at all.
    create.callback([sfx] { g_create.installer = sfx->count() > 0; });
}
