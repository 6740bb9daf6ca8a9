// The installer stub as `mira-archive create --sfx` takes it: the one installed beside the tool
// when none is named, the check that a named file is that stub (an ELF executable carrying the
// stub's mark), and where an installer made of it will find libos2.
#pragma once

#include <string>
#include <vector>

// The library every installer loads, by the name its stub records.
constexpr const char* STUB_LAYER_LIBRARY = "libos2.so.1";

struct StubFacts {
    std::vector<std::string> runPath;   // the stub's run path, entry by entry (empty entries kept)
};

// The stub installed beside the running tool, as the build tree and every install lay them out;
// empty, with `error` set, when the tool cannot find its own file.
std::string DefaultStubPath(std::string& error);

// Reads `path` and checks it is the installer stub. False, with a message naming the file in
// `error`, for anything else: a missing or unreadable file, a directory, a file that is not an
// ELF executable of this machine, or one without the stub's mark.
bool InspectStub(const std::string& path, StubFacts& facts, std::string& error);

// One sentence on where an installer made of the stub will run: the folders its run path names,
// which of them holds libos2 on this machine, and which is a build tree's.
std::string DescribeWhereItRuns(const StubFacts& facts);
