#include "tools/installer_verdict.h"

#include <climits>
#include <string>
#include <vector>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "archive/entry_verdict.h"
#include "platform/codepage/cp850.h"
#include "tools/tool_support.h"
#include "unpack/unpack_version.h"

namespace {

// The name's components as the driver joins them: "." and empty ones name nothing.
std::vector<std::string> JoinedComponents(const char* name)
{
    std::vector<std::string> components;
    std::string component;
    for (const char* p = name;; p++) {
        if (*p == '\\' || *p == '\0') {
            if (!component.empty() && component != ".")
                components.push_back(component);
            component.clear();
            if (*p == '\0')
                break;
        } else {
            component += *p;
        }
    }
    return components;
}

}  // namespace

std::string InstallerVerdict::JudgeName(const char* name)
{
    const std::vector<std::string> components = JoinedComponents(name);
    std::string key;
    std::string folder;   // as the entry spells it
    for (size_t i = 0; i < components.size(); i++) {
        if (Utf8FromCp850(components[i].c_str()).size() > NAME_MAX)
            return "name too long for this host (NAME_MAX " + std::to_string(NAME_MAX) + ")";
        if (i > 0) {
            key += '\\';
            folder += '\\';
        }
        key += Cp850UpperName(components[i]);
        folder += components[i];
        if (i + 1 < components.size() && files_.count(key) != 0)
            return "its folder is a file: " + DisplayName(folder.c_str());
    }
    if (folders_.count(key) != 0)
        return "a folder of the archive's name";
    files_.insert(key);
    for (size_t at = key.find('\\'); at != std::string::npos; at = key.find('\\', at + 1))
        folders_.insert(key.substr(0, at));
    return "";
}

std::string InstallerVerdict::Judge(ArchiveContext& context)
{
    stops_ = true;
    // Mapped as the driver maps them, the header left as stored for the caller.
    const FileHeader stored = context.fileHeader;
    MapFileAttributes(&context);
    const int32_t refusal = refusal_ = EntryRefusal(&context, firstFile_);
    const bool passedOver = IsPassedOver(&context);
    context.fileHeader = stored;
    firstFile_ = false;
    switch (refusal) {
    case ENTRY_CONTINUES_VOLUME: return "continued from another volume";
    case ENTRY_HEADER_BROKEN: return "header damaged";
    case ENTRY_BAD_VERSION: return "unsupported unpack version " + std::to_string(context.fileHeader.unpVer);
    case ENTRY_NAME_REFUSED:
        stops_ = false;
        return std::string("not written: ") + NameRefusalText(NameRefusal(context.fileName));
    case ENTRY_DATE_REFUSED: return "date not valid";
    default: break;
    }
    if (passedOver) {
        stops_ = false;
        return "";
    }
    const std::string name = JudgeName(context.fileName);
    stops_ = !name.empty();
    return name;
}
