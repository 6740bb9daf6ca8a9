#include "platform/faults/faults.h"

#include <csignal>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace {

struct Fault {
    long succeedFirst = 0;   // calls that still succeed before the fault
    bool kill = false;       // the fault ends the process at once, as a kill would
};

constexpr char KILL_KIND[] = "kill";

struct FaultList {
    std::mutex lock;
    bool loaded = false;
    std::map<std::string, Fault> faults;
};

FaultList& Faults()
{
    static FaultList list;
    return list;
}

void Load(FaultList& list, const char* text)
{
    list.faults.clear();
    list.loaded = true;
    if (text == nullptr)
        return;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        if (item.empty())
            continue;
        Fault fault;
        // name[:count][:kill], the kind also without a count.
        const size_t colon = item.find(':');
        if (colon != std::string::npos) {
            std::stringstream rest(item.substr(colon + 1));
            std::string part;
            while (std::getline(rest, part, ':')) {
                if (part == KILL_KIND)
                    fault.kill = true;
                else
                    fault.succeedFirst = std::strtol(part.c_str(), nullptr, 10);
            }
            item.resize(colon);
        }
        list.faults[item] = fault;
    }
}

}  // namespace

bool Os2FaultActive(const char* callName)
{
    FaultList& list = Faults();
    std::lock_guard<std::mutex> guard(list.lock);
    if (!list.loaded)
        Load(list, std::getenv("OS2FAULT"));
    auto it = list.faults.find(callName);
    if (it == list.faults.end())
        return false;
    if (it->second.succeedFirst > 0) {
        it->second.succeedFirst--;
        return false;
    }
    // No clean-up of any kind: buffers unflushed, files as the call left them.
    if (it->second.kill)
        std::raise(SIGKILL);
    return true;
}

void Os2SetFaults(const char* faultList)
{
    FaultList& list = Faults();
    std::lock_guard<std::mutex> guard(list.lock);
    Load(list, faultList != nullptr ? faultList : std::getenv("OS2FAULT"));
}
