// The output under construction: a temporary file beside the final name, renamed into place only
// when complete. Until then a failure, or an interrupt (SIGINT, SIGTERM, SIGHUP), removes it.
#pragma once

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
    FILE* Stream() const { return stream_; }
    const std::string& Path() const { return path_; }
    // Cuts the file at `size`: a stored entry written over its longer packed data leaves bytes
    // behind the archive's end that a reader must not meet.
    bool Cut(long size);
    // Cuts the file at `size`, closes it, gives it `mode` (less the umask) and renames it to the
    // final path.
    bool Commit(long size, unsigned mode, std::string& error);
    void Discard();

private:
    std::string finalPath_;
    std::string path_;
    FILE* stream_ = nullptr;
};

}  // namespace writer
