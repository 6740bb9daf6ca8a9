// The installer's verdict on each entry, for the tools that give it without installing (test,
// list): the archive's own rules from archive/entry_verdict, the names of the archive against each
// other as the installer meets them, and the limits of this host on a name.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <string>

struct ArchiveContext;

class InstallerVerdict {
public:
    // Why the installer stops at, or does not install, the entry whose header was just read; empty
    // when it installs it. Entries are judged once each, in archive order.
    std::string Judge(ArchiveContext& context);
    // The last entry's EntryRefusal.
    int32_t Refusal() const { return refusal_; }
    // True when the last verdict ends the installer's walk (everything but a refused name).
    bool Stops() const { return stops_; }

private:
    std::string JudgeName(const char* name);

    bool firstFile_ = true;
    int32_t refusal_ = 0;
    bool stops_ = false;
    std::unordered_set<std::string> files_;     // the files written so far, upper case, as OS/2 compares them
    std::unordered_set<std::string> folders_;   // the folders made for them
};
