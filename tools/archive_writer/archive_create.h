// Making an archive, or an installer from a stub: collects and names the entries, refuses the
// whole run before writing anything when one cannot be stored, then writes stub, marker, main
// header and every entry to a temporary file beside the output (in memory for standard output),
// checks that the reader finds it and reads every header back, and only then renames it into
// place (writes it out).
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tools/archive_writer/directory_walk.h"
#include "tools/archive_writer/stream_compressor.h"
#include "tools/archive_writer/symbol_counts.h"

namespace writer {

// The output name that means standard output.
constexpr const char* STANDARD_OUTPUT = "-";

struct CreateOptions {
    std::string output;        // or STANDARD_OUTPUT
    std::string root = ".";
    std::vector<std::string> paths;
    std::string stub;          // empty: a plain archive
    bool solid = true;
    bool groupByKind = false;  // files of a kind next to each other (GroupByKind), not in walk order
    int level = DEFAULT_LEVEL;
    WalkOptions walk;          // links, exclusions
    // Dates later than this are stored as this (a reproducible build's SOURCE_DATE_EPOCH).
    std::optional<std::time_t> latestDate;
    std::function<void(uint64_t totalBytes)> onStart;
    std::function<void(const std::string& relativePath)> onFile;   // a file's packing begins
    std::function<void(uint64_t doneBytes, uint64_t doneFiles)> onProgress;
};

struct CreateReport {
    uint64_t files = 0;
    uint64_t directories = 0;
    uint64_t bytesIn = 0;
    uint64_t bytesOut = 0;     // the archive's bytes, the stub not counted
    uint64_t stubBytes = 0;
    uint64_t storedFiles = 0;
    SymbolCounts counts;
    // Said to the user whatever the result: links left out, folders that hold no file.
    std::vector<std::string> warnings;
};

// 0 on success. Otherwise a message for each problem in `errors` (each names its path), and
// nothing exists under the output's name that was not there before.
int CreateArchive(const CreateOptions& options, CreateReport& report, std::vector<std::string>& errors);

constexpr int CREATE_OK = 0;
constexpr int CREATE_REFUSED = 1;   // an entry or the stub cannot be stored; nothing was written
constexpr int CREATE_FAILED = 2;    // reading or writing failed while writing

}  // namespace writer
