// An archive named on the command line, as list, test and extract read it: a file in place, or,
// for "-" and for a pipe, FIFO or device given by name, its bytes spooled first to a private
// temporary file that goes when the input does (the archive is searched for and read at offsets,
// which a pipe cannot give). Then the archive opened on it, owned until the end of the command.
#pragma once

#include <string>

struct ArchiveContext;

constexpr const char* STANDARD_INPUT_ARGUMENT = "-";

class ArchiveInput {
public:
    ArchiveInput() = default;
    ~ArchiveInput();
    ArchiveInput(const ArchiveInput&) = delete;
    ArchiveInput& operator=(const ArchiveInput&) = delete;

    // Makes `given` readable at Path(). A spool is made under a name of its own in the temporary
    // folder, or as `spoolPath` when one is given (in a private folder, where the name is known
    // before the file exists). STATUS_OK, or STATUS_UNREADABLE / STATUS_WRITE_FAILED with the
    // message in `error`; STATUS_USAGE for "-" when standard input is a terminal.
    int Prepare(const std::string& given, std::string& error, const std::string& spoolPath = "");
    // The host file to read: the given one, or the spool.
    const std::string& Path() const { return path_; }
    // The input as messages name it: "standard input", or the given name escaped.
    const std::string& Shown() const { return shown_; }
    bool Spooled() const { return !spool_.empty(); }

private:
    std::string path_;
    std::string shown_;
    std::string spool_;
    bool watched_ = false;   // an interrupt removes the spool
};

// A context with the archive open on its stream, as the extraction driver opens it: located, and
// the rest of the main header skipped. Closed and freed when it goes.
class OpenedArchive {
public:
    OpenedArchive();
    ~OpenedArchive();
    OpenedArchive(const OpenedArchive&) = delete;
    OpenedArchive& operator=(const OpenedArchive&) = delete;

    // STATUS_OK, STATUS_NO_MEMORY, STATUS_UNREADABLE (the host's reason in `error`) or
    // STATUS_NO_ARCHIVE; `error` begins with the input's shown name.
    int Open(const ArchiveInput& input, std::string& error);
    ArchiveContext* Context() const { return context_; }
    // Why the extraction driver refuses the main header found ("its checksum fails"), or
    // nullptr when it accepts it. Such a file holds no archive for the installer.
    const char* MainHeaderDamage() const;

private:
    ArchiveContext* context_ = nullptr;
};
