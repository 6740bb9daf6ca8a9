#include "tools/installer_verdict.h"

#include <climits>
#include <cstring>
#include <string>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "archive/entry_verdict.h"
#include "platform/codepage/cp850.h"
#include "tools/tool_support.h"
#include "unpack/unpack_version.h"

namespace {

constexpr size_t UTF8_BYTES_PER_CP850 = 3;

}  // namespace

std::string InstallerVerdict::JudgeName(const char* name)
{
    std::string key;      // the name as the driver joins it ("." and empty components name nothing), upper case
    std::string folder;   // the same as the entry spells it
    for (const char* component = name; *component != '\0';) {
        const char* end = std::strchr(component, '\\');
        const size_t length = end != nullptr ? static_cast<size_t>(end - component) : std::strlen(component);
        const bool named = length > 0 && !(length == 1 && component[0] == '.');
        // A code page 850 character takes at most three bytes in UTF-8.
        if (named && length * UTF8_BYTES_PER_CP850 > NAME_MAX &&
            Utf8FromCp850(std::string(component, length)).size() > NAME_MAX)
            return "name too long for this host (NAME_MAX " + std::to_string(NAME_MAX) + ")";
        if (named) {
            if (!key.empty()) {
                if (files_.count(key) != 0)
                    return "its folder is a file: " + DisplayName(folder.c_str());
                key += '\\';
                folder += '\\';
            }
            for (size_t i = 0; i < length; i++)
                key += static_cast<char>(Cp850Upper(static_cast<unsigned char>(component[i])));
            folder.append(component, length);
        }
        component += length;
        if (*component == '\\')
            component++;
    }
    if (folders_.count(key) != 0)
        return "a folder of the archive's name";
    // Its folders, from the innermost out: one known already has its own folders known too.
    for (size_t at = key.rfind('\\'); at != std::string::npos && at > 0; at = key.rfind('\\', at - 1)) {
        if (!folders_.insert(key.substr(0, at)).second)
            break;
    }
    files_.insert(std::move(key));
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
