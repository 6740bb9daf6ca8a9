/*
 * Builds byte buffers of several textures for tests, each a pure function of its size or record
 * count and its seed. Every generator owns a local Random, so calls share no state and may come in
 * any order. Within one, each draw shifts all later ones: adding, dropping or reordering a draw
 * changes the data for every seed.
 */
#include "tests/writer/test_data.h"

#include <algorithm>
#include <cstdlib>

namespace {

// A small deterministic generator (xorshift), the same on every machine.
struct Random {
    uint32_t state;
    // Xorshift never leaves state 0; the + 1 makes seed 0 start at 1.
    explicit Random(uint32_t seed) : state(seed * 2654435761u + 1) {}
    uint32_t Next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // Gives 0 to n - 1; n must not be 0.
    uint32_t Below(uint32_t n) { return Next() % n; }
};

}  // namespace

std::vector<uint8_t> TextData(size_t size, uint32_t seed)
{
    static const char* const WORDS[] = {
        "the",     "window",  "archive", "entry",   "install", "target",   "directory", "file",   "name",
        "of",      "and",     "to",      "a",       "is",      "profile",  "desktop",   "object", "message",
        "return",  "if",      "else",    "while",   "for",     "int32_t",  "context",   "->",     "size",
        "checksum", "header", "block",   "table",   "symbol",  "distance", "length",    "match",  "bytes"};
    Random random(seed);
    std::vector<uint8_t> out;
    size_t column = 0;
    while (out.size() < size) {
        const char* word = WORDS[random.Below(sizeof WORDS / sizeof WORDS[0])];
        for (const char* c = word; *c; c++)
            out.push_back(static_cast<uint8_t>(*c));
        column += std::char_traits<char>::length(word) + 1;
        // The limit is drawn anew after each word, so lines break at uneven widths.
        if (column > 60 + random.Below(20)) {
            out.push_back(random.Below(4) == 0 ? ';' : '.');
            out.push_back('\n');
            // Indents by 0, 4 or 8 spaces, which column does not count.
            for (uint32_t i = random.Below(3) * 4; i > 0; i--)
                out.push_back(' ');
            column = 0;
        } else {
            out.push_back(' ');
        }
    }
    // The last word may overshoot; this cuts the data to exactly size bytes.
    out.resize(size);
    return out;
}

std::vector<uint8_t> BinaryData(size_t size, uint32_t seed)
{
    Random random(seed);
    std::vector<uint8_t> out;
    uint32_t address = 0x10000;
    while (out.size() < size) {
        const uint8_t opcode = static_cast<uint8_t>(0x50 + random.Below(16));
        // A braced list is evaluated left to right, which fixes the order of the draws. Seven
        // times in eight the second field lies 0 to 252 bytes past address.
        const uint32_t fields[3] = {address, random.Below(8) == 0 ? random.Next() : address + random.Below(64) * 4,
                                    random.Below(16)};
        // A record takes 13 bytes: the opcode and three 4-byte fields, unaligned.
        out.push_back(opcode);
        for (uint32_t f : fields)
            for (int b = 0; b < 4; b++)
                out.push_back(static_cast<uint8_t>(f >> (8 * b)));
        address += 4 * (1 + random.Below(4));
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> RandomData(size_t size, uint32_t seed)
{
    Random random(seed);
    std::vector<uint8_t> out(size);
    for (uint8_t& b : out)
        b = static_cast<uint8_t>(random.Next() >> 24);
    return out;
}

std::vector<uint8_t> RunData(size_t size, uint32_t seed)
{
    Random random(seed);
    std::vector<uint8_t> out;
    while (out.size() < size) {
        // About three runs in four are zeros.
        const uint8_t value = static_cast<uint8_t>(random.Below(4) == 0 ? random.Next() : 0);
        for (uint32_t n = 1 + random.Below(2000); n > 0; n--)
            out.push_back(value);
        const uint32_t period = 1 + random.Below(5);
        std::vector<uint8_t> pattern;
        for (uint32_t i = 0; i < period; i++)
            pattern.push_back(static_cast<uint8_t>(random.Next()));
        // Counting down plays the pattern backwards: with period 3 and n from 4, the indexes are
        // 1, 0, 2, 1. A draw of 0 adds nothing.
        for (uint32_t n = random.Below(500); n > 0; n--)
            out.push_back(pattern[n % period]);
    }
    out.resize(size);
    return out;
}

std::vector<uint8_t> RecordData(size_t records, uint32_t seed)
{
    Random random(seed);
    const std::string head = "RECORD-HEAD:";
    const std::string tail = ":RECORD-TAIL";
    std::vector<uint8_t> out;
    for (size_t i = 0; i < records; i++) {
        // Each record is 12 + 1 + 12 = 25 bytes, so a tail and the next head repeat 24 bytes at
        // distance 25.
        out.insert(out.end(), head.begin(), head.end());
        out.push_back(static_cast<uint8_t>('A' + random.Below(26)));
        out.insert(out.end(), tail.begin(), tail.end());
    }
    return out;
}
