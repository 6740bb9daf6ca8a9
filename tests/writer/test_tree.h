// A scratch directory for one test, removed with everything in it at the end, and the data the
// corpora are made of: generated deterministically, so a failure repeats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/run_command.h"   // ReadFileBytes

class TestTree {
public:
    TestTree();
    ~TestTree();
    TestTree(const TestTree&) = delete;
    TestTree& operator=(const TestTree&) = delete;

    const std::string& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + "/" + relative; }
    // Writes a file (creating its parent directories).
    void Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    void MakeDirectory(const std::string& relative) const;
    // Names of the entries in a directory of the tree, sorted.
    std::vector<std::string> List(const std::string& relative) const;

private:
    std::string root_;
};


// Generated data of the kinds an installer carries.
std::vector<uint8_t> TextData(size_t size, uint32_t seed);      // words and lines, like prose or code
std::vector<uint8_t> BinaryData(size_t size, uint32_t seed);    // records of little-endian fields
std::vector<uint8_t> RandomData(size_t size, uint32_t seed);    // incompressible
std::vector<uint8_t> RunData(size_t size, uint32_t seed);       // runs of one byte and short patterns
// Fixed records with one varying byte: the same match (length and distance) follows itself.
std::vector<uint8_t> RecordData(size_t records, uint32_t seed);
