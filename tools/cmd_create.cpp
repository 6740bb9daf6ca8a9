// mira-archive create [options] -o OUT PATH...: makes a RAR 2.0 archive (solid by default) of the
// given files and directories, or with --sfx an installer: the stub's bytes, then the archive.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/archive_writer/archive_create.h"
#include "tools/tool_support.h"

namespace {

struct CreateArguments {
    std::string output;
    std::string root = ".";
    std::vector<std::string> paths;
    std::string stub;
    bool noSolid = false;
    bool group = false;
    bool quiet = false;
    bool counts = false;
    int level = writer::DEFAULT_LEVEL;
};

void PrintCounts(const writer::SymbolCounts& c)
{
    std::printf("symbols: %llu literals, %llu repeats (256), %llu recent-distance matches (257-260), "
                "%llu short matches (261-268), %llu matches (270-297), %llu table changes (269)\n",
                static_cast<unsigned long long>(c.literals), static_cast<unsigned long long>(c.repeatLast),
                static_cast<unsigned long long>(c.recent), static_cast<unsigned long long>(c.shortMatches),
                static_cast<unsigned long long>(c.matches), static_cast<unsigned long long>(c.newTables));
    std::printf("tables: %llu headers, %llu with the keep flag; runs: %llu of 16, %llu of 17, %llu of 18\n",
                static_cast<unsigned long long>(c.tableHeaders), static_cast<unsigned long long>(c.keepFlag),
                static_cast<unsigned long long>(c.repeatRuns), static_cast<unsigned long long>(c.shortZeroRuns),
                static_cast<unsigned long long>(c.longZeroRuns));
}

int RunCreate(const CreateArguments& args)
{
    writer::CreateOptions options;
    options.output = args.output;
    options.root = args.root;
    options.paths = args.paths;
    options.stub = args.stub;
    options.solid = !args.noSolid;
    options.groupByKind = args.group;
    options.level = args.level;
    std::optional<Progress> progress;
    options.onStart = [&](uint64_t total) { progress.emplace(total, !args.quiet); };
    options.onProgress = [&](uint64_t done, uint64_t files) {
        if (progress)
            progress->Update(done, files);
    };
    writer::CreateReport report;
    std::vector<std::string> errors;
    const int result = writer::CreateArchive(options, report, errors);
    if (progress)
        progress->Finish();
    for (const std::string& e : errors)
        std::fprintf(stderr, "mira-archive: %s\n", e.c_str());
    if (result == writer::CREATE_REFUSED) {
        std::fprintf(stderr, "mira-archive: nothing written\n");
        return TOOL_USAGE_ERROR;
    }
    if (result != writer::CREATE_OK)
        return TOOL_DAMAGED;
    if (!args.quiet) {
        std::printf("%s: %llu files, %llu directories, %llu bytes in, %llu bytes out (%s)", args.output.c_str(),
                    static_cast<unsigned long long>(report.files), static_cast<unsigned long long>(report.directories),
                    static_cast<unsigned long long>(report.bytesIn), static_cast<unsigned long long>(report.bytesOut),
                    FormatRatio(report.bytesOut, report.bytesIn).c_str());
        if (report.stubBytes != 0)
            std::printf(", behind a %llu-byte stub", static_cast<unsigned long long>(report.stubBytes));
        if (report.storedFiles != 0)
            std::printf(", %llu stored", static_cast<unsigned long long>(report.storedFiles));
        std::printf("\n");
    }
    if (args.counts)
        PrintCounts(report.counts);
    return TOOL_OK;
}

void SetupCreate(CLI::App& app)
{
    static CreateArguments args;
    CLI::App* create = app.add_subcommand("create", "Create an archive, or an installer from a stub.");
    create->footer(
        "Archives every PATH (relative to the root, -C) under its own name; a directory brings its whole\n"
        "tree, and \".\" the root's contents. Order: the paths as given, each directory before its contents,\n"
        "contents sorted by name. Names are stored in code page 850 with backslashes.\n"
        "Refused, so that nothing is written: a name code page 850 cannot spell, one longer than 259 bytes,\n"
        "an absolute path, a path with an empty, \".\" or \"..\" component, a character OS/2 names cannot\n"
        "hold (\\ : * ? \" < > | and control characters), an OS/2 device name (CON, NUL, LPT1, ...), two\n"
        "names OS/2 would take for one, a file over 4 GiB. Symbolic links and special files (devices,\n"
        "pipes, sockets) are REFUSED too: never followed, never skipped.\n"
        "With --sfx the stub must be at most 131053 bytes (0x1FFED), the last offset at which the installer\n"
        "finds its archive, and must not itself look like an archive to it.\n"
        "Levels -1 (fastest) to -5 (smallest); the default is -3. The archive is written to a temporary\n"
        "file beside OUT, read back, then renamed into place; an interrupt leaves no file behind.\n"
        "Exit status: 0 written; 1 bad arguments or refused (nothing written); 3 writing failed.");
    create->add_option("-o,--output", args.output, "archive or installer to write")->required();
    create->add_option("PATH", args.paths, "files and directories to archive")->required();
    create->add_option("-C,--root", args.root, "directory the paths are relative to (default: the current one)");
    create->add_option("--sfx", args.stub, "write this stub first, making an installer");
    create->add_flag("--no-solid", args.noSolid, "start every file afresh; store files that would not shrink");
    create->add_flag("--group", args.group,
                     "directories first, then files of a kind (by their first bytes, then their extension) next to "
                     "each other, which packs a solid archive smaller");
    create->add_flag("-q,--quiet", args.quiet, "no progress and no summary");
    create->add_flag("--counts", args.counts, "print how often each kind of symbol was used");
    for (int level = writer::MIN_LEVEL; level <= writer::MAX_LEVEL; level++) {
        const std::string name = "-" + std::to_string(level);
        create->add_flag_callback(name, [level] { args.level = level; },
                                  level == writer::MIN_LEVEL   ? "fastest"
                                  : level == writer::MAX_LEVEL ? "smallest"
                                                               : "compression level");
    }
    create->callback([] { g_exitStatus = RunCreate(args); });
}

CommandRegistrar createCommand(40, SetupCreate);

}  // namespace
