// The output under construction: a temporary file beside the final name, renamed into place only
// when complete. Until then a failure, or an interrupt (SIGINT, SIGTERM, SIGHUP), removes it.
// For standard output, which may be a pipe that cannot seek, the output is built in memory and
// written out only when complete, so that a failure writes nothing there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace writer {

class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();   // removes the file unless it was committed

    // Creates the file in the directory of `finalPath`; false with `error` set when it cannot.
    bool Create(const std::string& finalPath, std::string& error);
    // Builds the output in memory, for standard output.
    bool CreateInMemory(std::string& error);
    FILE* Stream() const { return stream_; }
    // A new stream that reads what was written so far (flushed first), or nullptr; the caller
    // closes it.
    FILE* OpenReadBack();
    // Cuts the output at `size`: a stored entry written over its longer packed data leaves bytes
    // behind the archive's end that a reader must not meet. A read back then ends there too.
    bool Cut(long size);
    // Cuts the file at `size`, closes it, gives it `mode` (less the umask) and renames it to the
    // final path; in memory, writes the first `size` bytes to standard output.
    bool Commit(long size, unsigned mode, std::string& error);
    void Discard();

private:
    std::string finalPath_;
    std::string path_;
    FILE* stream_ = nullptr;
    char* memory_ = nullptr;   // the output in memory, and its size at the last flush
    size_t memorySize_ = 0;
    size_t cutSize_ = SIZE_MAX;   // in memory: where Cut ended the output
    bool inMemory_ = false;
};

}  // namespace writer
