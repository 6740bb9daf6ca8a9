// The progress bar of `create` on a terminal (standard error): how far, how fast, how long still,
// and the file being packed, redrawn a few times a second. Nothing at all is drawn when standard
// error is not a terminal.
#pragma once

#include <cstdint>
#include <string>

class CreateProgress {
public:
    CreateProgress(uint64_t totalBytes, bool enabled);
    void SetFile(const std::string& relativePath);
    void Update(uint64_t doneBytes);
    void Finish();   // clears the bar

private:
    uint64_t total_;
    bool enabled_;
    bool shown_ = false;
    int64_t startMs_ = 0;
    int64_t lastShownMs_ = 0;
    std::string file_;
};
