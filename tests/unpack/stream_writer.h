// Test-only writers for hand-built packed streams: bits MSB-first, canonical codes from code
// lengths, table headers and the main loop's symbols with their extra bits.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "archive/archive_context.h"

using Bytes = std::vector<uint8_t>;

struct BitWriter {
    Bytes bytes;
    uint64_t bitCount = 0;

    // Appends the low `n` bits of `value`, first bit most significant.
    void Put(uint32_t value, uint32_t n);
    // Zero bits up to the next byte boundary.
    void Align();
    // Zero bytes until the stream holds `size` bytes.
    void PadTo(size_t size);
};

// Canonical codes for a set of lengths, assigned as the decode tables expect: by length, and
// within a length by increasing symbol.
struct CanonicalCode {
    std::vector<uint8_t> lengths;
    std::vector<uint32_t> codes;

    explicit CanonicalCode(const std::vector<uint8_t>& lengths);
    void Put(BitWriter& out, uint32_t symbol) const;
};

// The tables a hand-built stream is coded with. The default gives every main symbol 9 bits,
// every distance slot 6 and every repeat-length slot 5: any symbol can be sent.
struct StreamTables {
    std::vector<uint8_t> mainLengths = std::vector<uint8_t>(MAIN_SYMBOLS, 9);
    std::vector<uint8_t> distanceLengths = std::vector<uint8_t>(DISTANCE_SYMBOLS, 6);
    std::vector<uint8_t> repeatLengths = std::vector<uint8_t>(REPEAT_LENGTH_SYMBOLS, 5);
};

// Writes streams for the LZ decoder with one set of tables.
struct StreamWriter {
    BitWriter out;
    CanonicalCode mainCode;
    CanonicalCode distanceCode;
    CanonicalCode repeatCode;

    explicit StreamWriter(const StreamTables& tables = {});

    // A normal table header (keep flag clear) sending the tables' lengths, each as a code-length
    // symbol of 5 bits.
    void Tables();
    void Literal(uint8_t byte);
    void Literals(const std::string& text);
    // Symbol 270 + slot with the length extra bits, then the distance slot and its bits. `length`
    // is the value before the increases for far distances (3..258).
    void Match(uint32_t length, uint32_t distance);
    // Symbols 257..260: `which` 1 is the most recent distance; `length` before increases (2..257).
    void Recent(uint32_t which, uint32_t length);
    void Repeat();                      // symbol 256
    void Short(uint32_t distance);      // symbols 261..268, distance 1..256
    void NewTables();                   // symbol 269; follow it with Tables() or hand-made bits
};
