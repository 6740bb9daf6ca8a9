// The progress bar of `create` on a terminal (standard error): how far, how fast, how long still,
// and the file being packed.
#pragma once

#include <cstdint>
#include <string>

#include "tools/terminal_bar.h"

class CreateProgress {
public:
    CreateProgress(uint64_t totalBytes, bool enabled);
    void SetFile(const std::string& relativePath);
    void Update(uint64_t doneBytes);
    void Finish() { bar_.Finish(); }

private:
    uint64_t total_;
    TerminalBar bar_;
    std::string file_;
};
