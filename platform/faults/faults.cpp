#include "platform/faults/faults.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace {

struct Fault {
    long succeedFirst = 0;   // calls that still succeed before the fault
};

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
        const size_t colon = item.find(':');
        if (colon != std::string::npos) {
            fault.succeedFirst = std::strtol(item.c_str() + colon + 1, nullptr, 10);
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
    return true;
}

void Os2SetFaults(const char* faultList)
{
    FaultList& list = Faults();
    std::lock_guard<std::mutex> guard(list.lock);
    Load(list, faultList != nullptr ? faultList : std::getenv("OS2FAULT"));
}
