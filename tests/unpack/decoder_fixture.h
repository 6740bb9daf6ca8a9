// A zeroed context and window for the decoder's tests, packed input from memory and an output
// that records what reaches it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "archive/archive_context.h"
#include "archive/checksum.h"
#include "tests/unpack/stream_writer.h"

// An output stream that keeps every byte written and the size of each write, and accepts at most
// `room` bytes in all (further bytes are refused, as a full disk would).
struct OutputSink {
    std::string bytes;
    std::vector<size_t> writes;
    size_t room = SIZE_MAX;
    FILE* stream = nullptr;

    OutputSink();
    ~OutputSink();
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;
};

struct DecoderFixture : ::testing::Test {
    std::unique_ptr<ArchiveContext> context = std::make_unique<ArchiveContext>();
    std::vector<uint8_t> window = std::vector<uint8_t>(WINDOW_SIZE, 0);
    std::unique_ptr<OutputSink> sink = std::make_unique<OutputSink>();
    Bytes packed;   // the packed input of the current entry

    void SetUp() override;
    void TearDown() override;

    // Points the context at `bytes` as the entry's packed data (packedLeft = their size unless
    // `packedSize` says otherwise), and at the sink as its output, CRC-32 from the start value.
    void SetEntry(const Bytes& bytes, int64_t unpackedSize, int64_t packedSize = -1);
    // SetEntry, then UnpackFile; returns the bytes that reached the output for this entry.
    std::string Unpack(const Bytes& bytes, int64_t unpackedSize, int32_t solid = 0);
    // Input for the code-table tests: the bytes placed at inputBuffer[0..], reader at bit 0.
    void SetInput(const Bytes& bytes);
    uint64_t BitPosition() const { return 8ull * context->inputPos + context->bitPos; }
    uint32_t StandardCrcOfOutput(size_t from = 0) const;

private:
    FILE* packedStream_ = nullptr;
    size_t outputMark_ = 0;
};
