// A host hook for the file layer's tests: records the names of the host calls the layer makes
// and fails the one at a chosen position, so a test can walk a platform call's every host call.
#pragma once

#include <cerrno>
#include <string>
#include <vector>

#include "os2emu_files.h"

class HostCallFault {
public:
    // Records from now on; fails the call at `position` (counting from 0) with `error`, none when
    // `position` is negative.
    explicit HostCallFault(long position = -1, int error = EIO) : position_(position), error_(error)
    {
        Os2SetHostHook(&HostCallFault::Decide, this);
    }
    ~HostCallFault() { Os2SetHostHook(nullptr, nullptr); }
    HostCallFault(const HostCallFault&) = delete;
    HostCallFault& operator=(const HostCallFault&) = delete;

    const std::vector<std::string>& Calls() const { return calls_; }

private:
    static Os2HostOutcome Decide(const char* callName, void* context)
    {
        HostCallFault& self = *static_cast<HostCallFault*>(context);
        const bool fail = static_cast<long>(self.calls_.size()) == self.position_;
        self.calls_.push_back(callName);
        return {fail ? self.error_ : 0, -1};
    }

    std::vector<std::string> calls_;
    long position_;
    int error_;
};
