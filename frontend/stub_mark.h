// The installer stub's mark: an ELF note that `mira-archive create --sfx` looks for, so that only
// this program, not any file, is taken as a stub. The note is read in the file's note segments, so
// it survives stripping.
#pragma once

#include <cstdint>

// "Mirrandel" and its terminating zero, padded to the note's four-byte alignment.
constexpr char STUB_MARK_NAME[] = "Mirrandel";
constexpr uint32_t STUB_MARK_NAME_BYTES = sizeof STUB_MARK_NAME;
constexpr uint32_t STUB_MARK_NAME_PADDED = (STUB_MARK_NAME_BYTES + 3) / 4 * 4;
constexpr uint32_t STUB_MARK_TYPE = 0x4D495354;   // "MIST": the installer stub
// What follows the stub in an installer: raised if the stub ever reads another layout.
constexpr uint32_t STUB_MARK_VERSION = 1;

struct StubMark {
    uint32_t nameBytes;
    uint32_t descriptionBytes;
    uint32_t type;
    char name[STUB_MARK_NAME_PADDED];
    uint32_t version;
};
