#include "tools/archive_writer/archive_create.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "tools/archive_writer/archive_layout.h"
#include "tools/archive_writer/archive_names.h"
#include "tools/archive_writer/directory_walk.h"
#include "tools/archive_writer/kind_order.h"
#include "tools/archive_writer/temporary_file.h"
#include "tools/entry_walk/entry_walk.h"

namespace writer {

namespace {

// The reader keeps stream positions in signed 32 bits: every block must start below this.
constexpr int64_t MAX_ARCHIVE_END = 0x7FFFFFFF;
constexpr uint64_t MAX_ENTRY_SIZE = 0xFFFFFFFF;
constexpr unsigned ARCHIVE_MODE = 0666;
constexpr unsigned INSTALLER_MODE = 0777;
constexpr size_t COPY_CHUNK = 1 << 16;
// The installer joins a name to its target in a path of NAME_BUFFER_SIZE bytes. The shortest
// target a name can land under is a drive's root; the installer's own default is C:\MIRA.
constexpr size_t MAX_PATH_CHARACTERS = NAME_BUFFER_SIZE - 1;
constexpr char SHORTEST_TARGET[] = "C:\\";
constexpr char DEFAULT_TARGET[] = "C:\\MIRA\\";
constexpr size_t MAX_NAME_ANYWHERE = MAX_PATH_CHARACTERS - (sizeof SHORTEST_TARGET - 1);
constexpr size_t MAX_NAME_UNDER_DEFAULT = MAX_PATH_CHARACTERS - (sizeof DEFAULT_TARGET - 1);

// The context comes from calloc, so it has to go back through free and not delete.
struct ContextDeleter {
    void operator()(ArchiveContext* c) const { std::free(c); }
};
using ContextPtr = std::unique_ptr<ArchiveContext, ContextDeleter>;

// Serves both sides: the writer uses just the CRC table, while VerifyHeaders needs the zeroed rest
// as a fresh reader state. Null when memory runs out.
ContextPtr NewCrcContext()
{
    ContextPtr context(static_cast<ArchiveContext*>(std::calloc(1, sizeof(ArchiveContext))));
    if (context)
        InitCrcTable(context.get());
    return context;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& bytes, std::string& error)
{
    struct stat st {};
    // stat follows links, so a link to a regular file passes. Pipes and directories are refused
    // before the open, which could block on a pipe.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + ": not a readable regular file";
        return false;
    }
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        error = path + ": cannot be read";
        return false;
    }
    bytes.resize(static_cast<size_t>(st.st_size));
    // Fewer bytes than stat reported count as a failure; an empty file succeeds with zero bytes.
    const bool ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    std::fclose(f);
    if (!ok)
        error = path + ": cannot be read";
    return ok;
}

// The reader finds the marker by a scan that starts behind the first seven bytes and ends at
// SCAN_LAST_MARKER: a stub must leave the marker inside that range.
bool CheckStubSize(const std::string& path, uint64_t size, std::string& error)
{
    // The marker directly follows the stub, so the stub's size is the marker's offset, and a size
    // equal to the limit still passes.
    if (size > SCAN_LAST_MARKER) {
        error = path + ": the stub is " + std::to_string(size) + " bytes; the installer looks for its archive only up to offset " +
                std::to_string(SCAN_LAST_MARKER) + ", so a stub may have at most that many bytes";
        return false;
    }
    // Size 0 is allowed because the marker then stands at offset 0, as in a plain archive.
    if (size != 0 && size < sizeof MARKER_BLOCK) {
        error = path + ": the stub is " + std::to_string(size) + " bytes; the installer's scan starts at offset " +
                std::to_string(sizeof MARKER_BLOCK) + ", so a stub needs at least that many bytes";
        return false;
    }
    return true;
}

// True means the stream took the bytes; they may still be in its buffer.
bool WriteAll(FILE* out, const std::vector<uint8_t>& bytes)
{
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
}

// Writes the file's bytes as they are (a stored entry); false unless exactly `size` bytes with the
// CRC the compressor saw were copied.
bool CopyStored(const ArchiveContext* crcContext, const SourceEntry& entry, uint32_t expectedCrc, FILE* out)
{
    FILE* in = std::fopen(entry.hostPath.c_str(), "rb");
    if (in == nullptr)
        return false;
    std::vector<uint8_t> buffer(COPY_CHUNK);
    uint64_t left = entry.size;
    uint32_t crc = CRC32_START;
    bool ok = true;
    while (ok && left > 0) {
        // The last chunk may be short: 150000 bytes are copied as 65536, 65536 and 18928.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(left, buffer.size()));
        ok = std::fread(buffer.data(), 1, want, in) == want && std::fwrite(buffer.data(), 1, want, out) == want;
        // After a short read this takes in stale buffer bytes, which does no harm because ok is
        // already false.
        crc = Crc32Update(crcContext, crc, buffer.data(), static_cast<uint32_t>(want));
        left -= want;
    }
    std::fclose(in);
    // The running CRC is kept uninverted and is inverted once here. Comparing it catches a file
    // whose contents changed while its size did not.
    return ok && ~crc == expectedCrc;
}

// Reads the new file back the way the installer does: the marker must be found where it was
// written, and every header must pass its checksum.
bool VerifyHeaders(TemporaryFile& file, uint64_t stubBytes, uint64_t expectedEntries, std::string& error)
{
    ContextPtr context = NewCrcContext();
    if (!context) {
        error = "out of memory";
        return false;
    }
    context->archiveStream = file.OpenReadBack();
    if (context->archiveStream == nullptr) {
        error = "cannot be read back";
        return false;
    }
    bool ok = OpenArchiveAtFirstBlock(context.get()) != 0;
    if (!ok) {
        error = "the archive written cannot be found by the reader";
    } else if (static_cast<uint64_t>(context->archiveOffset) != stubBytes) {
        error = "the stub holds bytes that the installer would take for an archive at offset " +
                std::to_string(context->archiveOffset) + "; use another stub";
        ok = false;
    } else if (context->mainHeaderBroken) {
        error = "the main header written fails its checksum";
        ok = false;
    }
    uint64_t entries = 0;
    if (ok) {
        // Headers only: every entry is passed over, none decoded.
        EntryWalk walk;
        // The callback sets ok and error of the enclosing function, since STOP by itself does not
        // tell why the walk ended.
        walk.onHeader = [&](ArchiveContext& entry) {
            if (entry.fileHeaderBroken) {
                error = std::string("the header of ") + entry.fileName + " fails its checksum";
                ok = false;
                return EntryAction::STOP;
            }
            entries++;
            return EntryAction::PASS_OVER;
        };
        WalkEntries(context.get(), nullptr, walk);
        // A walk that ends early without meeting a broken header shows up just in this count.
        // Testing ok first keeps an earlier message from being overwritten.
        if (ok && entries != expectedEntries) {
            error = "the reader finds " + std::to_string(entries) + " entries of " + std::to_string(expectedEntries);
            ok = false;
        }
    }
    std::fclose(context->archiveStream);
    return ok;
}


// A file's stored name must fit the installer's path beside the target: one that fits no target
// at all is refused, one too long for a target as short as the default is said once.
void CheckNameFitsTarget(const SourceEntry& entry, std::vector<std::string>& errors, std::vector<std::string>& warnings)
{
    if (entry.directory)
        return;   // the installer makes a folder only for a file in it, whose name is longer
    const size_t length = entry.name.size();
    if (length > MAX_NAME_ANYWHERE)
        errors.push_back(entry.relativePath + ": its stored name is " + std::to_string(length) +
                         " bytes, and no installer path can hold it: even under " + SHORTEST_TARGET + " at most " +
                         std::to_string(MAX_NAME_ANYWHERE) + " fit (" + std::to_string(MAX_PATH_CHARACTERS) +
                         " characters in all)");
    else if (length > MAX_NAME_UNDER_DEFAULT)
        warnings.push_back(entry.relativePath + ": its stored name is " + std::to_string(length) +
                           " bytes; under a target as short as " + DEFAULT_TARGET + " at most " +
                           std::to_string(MAX_NAME_UNDER_DEFAULT) + " fit (" + std::to_string(MAX_PATH_CHARACTERS) +
                           " characters in all): the installer cannot install it there");
}

// The installer makes a folder only to put a file in it: a folder entry with no file under it
// never appears on the target.
void WarnOfEmptyFolders(const std::vector<SourceEntry>& entries, std::vector<std::string>& warnings)
{
    std::set<std::string> holdingFiles;
    for (const SourceEntry& e : entries) {
        if (e.directory)
            continue;
        // Each folder above the file is recorded, not just the nearest: a/b/c.txt adds a and a/b.
        for (size_t slash = e.relativePath.find('/'); slash != std::string::npos; slash = e.relativePath.find('/', slash + 1))
            holdingFiles.insert(e.relativePath.substr(0, slash));
    }
    for (const SourceEntry& e : entries) {
        if (e.directory && holdingFiles.count(e.relativePath) == 0)
            warnings.push_back(e.relativePath + "/: holds no file; it is stored, but the installer makes no folder without a file in it");
    }
}

// Writes entries in archive order while their packed data arrives, which for a solid stream is
// later than the entry was read: an entry waits here from the time it is read until its data
// has ended, and the entries behind it wait with it. A file's header goes in first with the
// sizes unknown, and again once they are.
class EntryQueue {
public:
    EntryQueue(FILE* out, const ArchiveContext* crcContext, bool solid, CreateReport& report)
        : out_(out), crcContext_(crcContext), solid_(solid), report_(report)
    {
    }

    // Keeps the address of source, which must outlive the queue. Both positions stay 0 until
    // StartFront sets them.
    void Push(const SourceEntry& source, const EntryHeader& header) { waiting_.push_back({&source, header, 0, 0}); }

    // Writes the directories at the front, which need no data.
    bool WriteReady()
    {
        // Stops at the first file, even if directories follow it: writing those now would put them
        // ahead of the file's header.
        while (!waiting_.empty() && waiting_.front().source->directory) {
            if (!WriteAll(out_, FileHeaderBytes(crcContext_, waiting_.front().header)))
                return Fail(output_ + ": cannot write");
            report_.directories++;
            waiting_.pop_front();
        }
        return true;
    }

    bool Bytes(const uint8_t* bytes, size_t count)
    {
        // The data belongs to the front entry. Even a call with no bytes puts that entry's header
        // in.
        return StartFront() && (count == 0 || std::fwrite(bytes, 1, count, out_) == count || Fail(output_ + ": cannot write"));
    }

    bool EntryEnd(const EntryResult& result)
    {
        // An entry can end without a call of Bytes before it; its header and positions are then
        // set here.
        if (!StartFront())
            return false;
        Waiting& w = waiting_.front();
        const SourceEntry& entry = *w.source;
        w.header.dataCrc = result.dataCrc;
        uint64_t packed = result.packedSize;
        // A file of 1000 bytes that packed to 1010 is copied over its own packed data from dataPos
        // on. The next header then starts at dataPos + 1000, and the ten bytes left over are
        // overwritten or, at the end of the archive, cut off by CreateArchive.
        if (!solid_ && packed >= entry.size) {
            // Stored entries leave the reader's state untouched, so only a stream of its own may
            // hold one.
            if (fseeko(out_, w.dataPos, SEEK_SET) != 0 || !CopyStored(crcContext_, entry, result.dataCrc, out_))
                return Fail(entry.relativePath + ": changed while it was archived, or cannot be read");
            w.header.method = METHOD_STORED;
            packed = entry.size;
            report_.storedFiles++;
        }
        if (packed > MAX_ENTRY_SIZE)
            return Fail(entry.relativePath + ": packs to more than the 4 GiB an entry can hold");
        w.header.packSize = static_cast<uint32_t>(packed);
        // Positions count from the start of the output, so the stub uses up part of the 2 GiB.
        const int64_t endPos = w.dataPos + static_cast<int64_t>(packed);
        if (endPos > MAX_ARCHIVE_END)
            return Fail("the archive would grow beyond 2 GiB, which the installer cannot address");
        // The second header has the same length as the first, since the name is unchanged and the
        // other fields have fixed widths; otherwise it would run into the data. The last seek puts
        // the stream back where the next block belongs.
        if (fseeko(out_, w.headerPos, SEEK_SET) != 0 || !WriteAll(out_, FileHeaderBytes(crcContext_, w.header)) ||
            fseeko(out_, endPos, SEEK_SET) != 0)
            return Fail(output_ + ": cannot write");
        report_.files++;
        report_.bytesIn += entry.size;
        waiting_.pop_front();
        started_ = false;
        // Directories queued behind this file were waiting for it and can go out now.
        return WriteReady();
    }

    void SetOutputName(const std::string& name) { output_ = name; }
    bool Empty() const { return waiting_.empty(); }
    // The first problem met, naming its path; empty when none was.
    const std::string& Error() const { return error_; }

private:
    // An entry between Push and the end of its data. The header is kept because it is written
    // twice, the second time with dataCrc, packSize and perhaps method changed.
    struct Waiting {
        const SourceEntry* source;
        EntryHeader header;
        int64_t headerPos;
        int64_t dataPos;
    };

    bool Fail(const std::string& message)
    {
        // Keeps the first message, as later failures usually follow from it. The false result lets
        // callers return the call directly.
        if (error_.empty())
            error_ = message;
        return false;
    }

    // Puts in the header of the file whose data comes next.
    bool StartFront()
    {
        // The data of one file may come in many pieces; the header goes in before the first.
        if (started_)
            return true;
        if (!WriteReady())
            return false;
        // WriteReady has removed the directories in front, so what remains is a file or nothing.
        if (waiting_.empty())
            return Fail("packed data arrived for no entry");
        Waiting& w = waiting_.front();
        // Both positions are kept so that EntryEnd can return to rewrite the header or replace the
        // data.
        w.headerPos = ftello(out_);
        if (!WriteAll(out_, FileHeaderBytes(crcContext_, w.header)))
            return Fail(output_ + ": cannot write");
        w.dataPos = ftello(out_);
        started_ = true;
        return true;
    }

    FILE* out_;
    const ArchiveContext* crcContext_;
    bool solid_;
    // The caller's report, updated as entries are written, not as they are read.
    CreateReport& report_;
    std::string output_;
    std::deque<Waiting> waiting_;
    bool started_ = false;   // the front file's header is in
    std::string error_;
};

}  // namespace

int CreateArchive(const CreateOptions& options, CreateReport& report, std::vector<std::string>& errors)
{
    report = CreateReport{};
    std::vector<SourceEntry> entries;
    CollectEntries(options.root, options.paths, options.walk, entries, errors, report.warnings);
    if (options.groupByKind)
        GroupByKind(entries);
    const bool toStandardOutput = options.output == STANDARD_OUTPUT;
    const std::string shownOutput = toStandardOutput ? "standard output" : options.output;
    // An earlier archive under the output's name (or the file standard output goes to), inside
    // the tree, is not packed into its successor.
    struct stat outputStat {};
    if (toStandardOutput ? fstat(STDOUT_FILENO, &outputStat) == 0 && S_ISREG(outputStat.st_mode)
                         : stat(options.output.c_str(), &outputStat) == 0) {
        std::erase_if(entries, [&](const SourceEntry& e) {
            return e.device == static_cast<uint64_t>(outputStat.st_dev) && e.inode == static_cast<uint64_t>(outputStat.st_ino);
        });
    }
    std::map<std::string, std::string> seen;   // name key -> path that took it
    uint64_t total = 0;
    for (const SourceEntry& entry : entries) {
        const auto [it, fresh] = seen.emplace(NameKey(entry.name), entry.relativePath);
        if (!fresh)
            errors.push_back(entry.relativePath + ": has the same name as " + it->second +
                             " to OS/2, which ignores case, or is given twice");
        if (entry.size > MAX_ENTRY_SIZE)
            errors.push_back(entry.relativePath + ": larger than the 4 GiB an entry can hold");
        CheckNameFitsTarget(entry, errors, report.warnings);
        total += entry.size;
    }
    std::vector<uint8_t> stub;
    if (!options.stub.empty()) {
        std::string error;
        if (!ReadWholeFile(options.stub, stub, error) || !CheckStubSize(options.stub, stub.size(), error))
            errors.push_back(error);
    }
    if (entries.empty() && errors.empty())
        errors.push_back("nothing to archive");
    if (!errors.empty())
        return CREATE_REFUSED;
    WarnOfEmptyFolders(entries, report.warnings);

    ContextPtr crcContext = NewCrcContext();
    if (!crcContext) {
        errors.push_back("out of memory");
        return CREATE_FAILED;
    }
    std::string error;
    TemporaryFile file;
    if (!(toStandardOutput ? file.CreateInMemory(error) : file.Create(options.output, error))) {
        errors.push_back(error);
        return CREATE_FAILED;
    }
    FILE* out = file.Stream();
    auto fail = [&](const std::string& message) {
        errors.push_back(message);
        file.Discard();
        return CREATE_FAILED;
    };
    if (!WriteAll(out, stub) || !WriteAll(out, MarkerAndMainHeader(crcContext.get(), options.solid)))
        return fail(shownOutput + ": cannot write");
    report.stubBytes = stub.size();
    if (options.onStart)
        options.onStart(total);

    const uint8_t method = static_cast<uint8_t>(METHOD_FASTEST + std::clamp(options.level, MIN_LEVEL, MAX_LEVEL) - 1);
    EntryQueue queue(out, crcContext.get(), options.solid, report);
    queue.SetOutputName(shownOutput);
    uint64_t readBytes = 0;
    PackedSink sink;
    sink.bytes = [&](const uint8_t* bytes, size_t count) { return queue.Bytes(bytes, count); };
    sink.entryEnd = [&](const EntryResult& result) { return queue.EntryEnd(result); };
    StreamCompressor compressor(SettingsForLevel(options.level), crcContext.get(), sink, total);
    auto failCompressing = [&](const std::string& message) {
        return fail(queue.Error().empty() ? message : queue.Error());
    };
    bool streamStarted = false;   // a file has opened the solid stream
    for (const SourceEntry& entry : entries) {
        EntryHeader header;
        header.name = entry.name;
        header.fileTime = DosDateTime(options.latestDate ? std::min(entry.modified, *options.latestDate) : entry.modified);
        header.fileAttr = DosAttributes(entry.mode, entry.directory);
        header.method = method;
        if (options.solid && streamStarted)
            header.flags |= LHD_SOLID;
        if (entry.directory) {
            header.flags |= LHD_DIRECTORY;
            queue.Push(entry, header);
            if (!queue.WriteReady())
                return failCompressing(shownOutput + ": cannot write");
            continue;
        }
        header.flags |= DICTIONARY_1MB;
        header.unpSize = static_cast<uint32_t>(entry.size);
        queue.Push(entry, header);
        if (options.onFile)
            options.onFile(entry.relativePath);
        FILE* in = std::fopen(entry.hostPath.c_str(), "rb");
        if (in == nullptr)
            return fail(entry.relativePath + ": cannot be read");
        const bool continueStream = options.solid && streamStarted;
        const bool ok = compressor.CompressEntry(in, entry.size, continueStream, error, [&](uint64_t done) {
            if (options.onProgress)
                options.onProgress(readBytes + done, report.files);
        });
        std::fclose(in);
        if (!ok)
            return failCompressing(entry.relativePath + ": " + error);
        streamStarted = true;
        readBytes += entry.size;
        if (options.onProgress)
            options.onProgress(readBytes, report.files);
    }
    if (!compressor.Finish(error) || !queue.WriteReady())
        return failCompressing(shownOutput + ": " + error);
    if (!queue.Empty())
        return fail(shownOutput + ": entries left unwritten");
    const int64_t end = ftello(out);
    report.bytesOut = static_cast<uint64_t>(end) - stub.size();
    report.counts = compressor.Counts();
    if (!file.Cut(static_cast<long>(end)))
        return fail(shownOutput + ": cannot write");
    if (!VerifyHeaders(file, stub.size(), entries.size(), error))
        return fail(shownOutput + ": " + error);
    if (!file.Commit(static_cast<long>(end), options.stub.empty() ? ARCHIVE_MODE : INSTALLER_MODE, error))
        return fail(error);
    return CREATE_OK;
}

}  // namespace writer
