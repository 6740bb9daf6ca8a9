#include "tools/archive_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "archive/entry_verdict.h"
#include "tools/entry_walk/entry_walk.h"
#include "tools/exit_status.h"
#include "tools/shown_name.h"

namespace {

constexpr size_t SPOOL_CHUNK = 1 << 16;
constexpr const char* SPOOL_NAME = "mira-archive-input.XXXXXX";
constexpr mode_t SPOOL_MODE = 0600;

// Whether a named input must be spooled: what cannot be read at an offset.
bool NeedsSpool(const std::string& given)
{
    struct stat status;
    if (::stat(given.c_str(), &status) != 0)
        return false;   // opening it says why
    return S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode) || S_ISSOCK(status.st_mode);
}

// Copies `from` to `to` to the end; 0, or the errno of the read (negative) or of the write.
int CopyAll(int from, int to)
{
    static char buffer[SPOOL_CHUNK];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote = ::write(to, buffer + put, static_cast<size_t>(got - put));
            if (wrote < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            put += wrote;
        }
    }
}

// A spool in the temporary folder goes with an interrupt too. A signal handler may only read the
// path and call unlink.
constexpr size_t SPOOL_PATH_SIZE = 4096;
char g_spoolPath[SPOOL_PATH_SIZE];
volatile std::sig_atomic_t g_spoolArmed = 0;
constexpr int SPOOL_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveSpoolOnSignal(int signal)
{
    if (g_spoolArmed)
        ::unlink(g_spoolPath);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void HandleSignals(bool handled)
{
    if (!handled)
        g_spoolArmed = 0;
    for (int s : SPOOL_SIGNALS)
        std::signal(s, handled ? RemoveSpoolOnSignal : SIG_DFL);
}

// The archive is read through one large buffer: a decoder's input refill is then a copy from
// memory instead of two reads of the system's block size. A tool has one archive open at a time;
// one opened while the buffer is taken keeps the stream's own buffer.
constexpr size_t ARCHIVE_READ_BUFFER_SIZE = 1 << 16;
char g_archiveReadBuffer[ARCHIVE_READ_BUFFER_SIZE];
const FILE* g_archiveReadBufferUser = nullptr;

void CloseStream(ArchiveContext* context)
{
    if (g_archiveReadBufferUser == context->archiveStream)
        g_archiveReadBufferUser = nullptr;
    if (context->archiveStream != nullptr)
        std::fclose(context->archiveStream);
    context->archiveStream = nullptr;
}

}  // namespace

ArchiveInput::~ArchiveInput()
{
    if (spool_.empty())
        return;
    ::unlink(spool_.c_str());
    if (watched_)
        HandleSignals(false);
}

int ArchiveInput::Prepare(const std::string& given, std::string& error, const std::string& spoolPath)
{
    const bool standardInput = given == STANDARD_INPUT_ARGUMENT;
    shown_ = standardInput ? "standard input" : ShownName(given);
    path_ = given;
    if (!standardInput && !NeedsSpool(given))
        return STATUS_OK;
    // Nobody types an archive: a terminal would only keep the command waiting.
    if (standardInput && ::isatty(STDIN_FILENO)) {
        error = "standard input is a terminal; give the archive through a pipe (cat FILE | ...) or by name";
        return STATUS_USAGE;
    }
    int from = STDIN_FILENO;
    if (!standardInput && (from = ::open(given.c_str(), O_RDONLY | O_CLOEXEC)) < 0) {
        error = shown_ + ": cannot be read: " + std::strerror(errno);
        return STATUS_UNREADABLE;
    }
    std::error_code noTemporary;
    const std::filesystem::path folder = spoolPath.empty() ? std::filesystem::temp_directory_path(noTemporary)
                                                           : std::filesystem::path(spoolPath).parent_path();
    std::string pattern = spoolPath.empty() ? (folder / SPOOL_NAME).string() : spoolPath;
    // A name of its own in the temporary folder is made in the handler's own buffer, so that it
    // is known there from the moment the file exists; a given path is watched by its owner.
    int to = -1;
    watched_ = !noTemporary && spoolPath.empty() && pattern.size() < SPOOL_PATH_SIZE;
    if (watched_) {
        std::memcpy(g_spoolPath, pattern.c_str(), pattern.size() + 1);
        HandleSignals(true);
        to = ::mkstemp(g_spoolPath);
        g_spoolArmed = to >= 0 ? 1 : 0;
        pattern = g_spoolPath;
    } else if (!noTemporary) {
        to = spoolPath.empty() ? ::mkstemp(pattern.data())
                               : ::open(pattern.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, SPOOL_MODE);
    }
    if (to < 0) {
        const int reason = noTemporary ? noTemporary.value() : errno;
        if (watched_)
            HandleSignals(false);
        watched_ = false;
        error = shown_ + ": no temporary file can be made to hold it in " + folder.string() + ": " +
                std::strerror(reason);
        if (!standardInput)
            ::close(from);
        return STATUS_WRITE_FAILED;
    }
    spool_ = pattern;
    path_ = pattern;
    const int copied = CopyAll(from, to);
    const int closed = ::close(to) == 0 ? 0 : errno;
    if (!standardInput)
        ::close(from);
    if (copied < 0) {
        error = shown_ + ": cannot be read: " + std::strerror(-copied);
        return STATUS_UNREADABLE;
    }
    if (copied > 0 || closed != 0) {
        error = shown_ + ": its temporary copy in " + folder.string() + " cannot be written: " +
                std::strerror(copied > 0 ? copied : closed);
        return STATUS_WRITE_FAILED;
    }
    return STATUS_OK;
}

OpenedArchive::OpenedArchive()
{
    context_ = static_cast<ArchiveContext*>(std::calloc(1, sizeof(ArchiveContext)));
    if (context_ != nullptr)
        InitCrcTable(context_);
}

OpenedArchive::~OpenedArchive()
{
    if (context_ == nullptr)
        return;
    CloseStream(context_);
    std::free(context_);
}

int OpenedArchive::Open(const ArchiveInput& input, std::string& error)
{
    if (context_ == nullptr) {
        error = input.Shown() + ": out of memory to read it";
        return STATUS_NO_MEMORY;
    }
    context_->archiveStream = std::fopen(input.Path().c_str(), "rb");
    if (context_->archiveStream == nullptr) {
        error = input.Shown() + ": cannot be read: " + std::strerror(errno);
        return STATUS_UNREADABLE;
    }
    if (g_archiveReadBufferUser == nullptr &&
        std::setvbuf(context_->archiveStream, g_archiveReadBuffer, _IOFBF, sizeof g_archiveReadBuffer) == 0)
        g_archiveReadBufferUser = context_->archiveStream;
    if (OpenArchiveAtFirstBlock(context_) == 0) {
        // A read that failed (a folder, an I/O error) is not the same as a file without an archive.
        const int readError = std::ferror(context_->archiveStream) ? errno : 0;
        CloseStream(context_);
        if (readError != 0) {
            error = input.Shown() + ": cannot be read: " + std::strerror(readError);
            return STATUS_UNREADABLE;
        }
        error = input.Shown() + ": no archive found in this file";
        return STATUS_NO_ARCHIVE;
    }
    return STATUS_OK;
}

const char* OpenedArchive::MainHeaderDamage() const
{
    const int32_t refusal = MainHeaderRefusal(context_);
    return refusal == MAIN_ACCEPTED ? nullptr : MainHeaderRefusalText(refusal);
}
