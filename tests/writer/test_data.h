// The data the writer's corpora are made of, generated deterministically, so a failure repeats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Generated data of the kinds an installer carries.
std::vector<uint8_t> TextData(size_t size, uint32_t seed);      // words and lines, like prose or code
std::vector<uint8_t> BinaryData(size_t size, uint32_t seed);    // records of little-endian fields
std::vector<uint8_t> RandomData(size_t size, uint32_t seed);    // incompressible
std::vector<uint8_t> RunData(size_t size, uint32_t seed);       // runs of one byte and short patterns
// Fixed records with one varying byte: the same match (length and distance) follows itself.
std::vector<uint8_t> RecordData(size_t records, uint32_t seed);
