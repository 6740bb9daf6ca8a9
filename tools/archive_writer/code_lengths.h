// The code lengths of one table header, in the order they are sent: main symbols, distance
// slots, repeat-length slots. 0 means the symbol has no code.
#pragma once

#include <array>
#include <cstdint>

#include "tools/archive_writer/format_symbols.h"

namespace writer {

struct CodeLengths {
    std::array<uint8_t, NORMAL_LENGTHS> all{};

    uint8_t* Main() { return all.data(); }
    uint8_t* Distance() { return all.data() + MAIN_SYMBOLS; }
    uint8_t* Repeat() { return all.data() + MAIN_SYMBOLS + DISTANCE_SYMBOLS; }
    const uint8_t* Main() const { return all.data(); }
    const uint8_t* Distance() const { return all.data() + MAIN_SYMBOLS; }
    const uint8_t* Repeat() const { return all.data() + MAIN_SYMBOLS + DISTANCE_SYMBOLS; }
};

}  // namespace writer
