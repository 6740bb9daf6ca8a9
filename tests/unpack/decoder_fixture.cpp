/*
 * Feeds the decoder from memory and records what it writes. An entry's bytes are copied into a
 * member and read through a memory stream, and output goes to a custom stream that appends to the
 * sink; the code-table tests bypass both by filling the input buffer directly. Context and window
 * persist between the entries of a test, so a later entry can continue a solid stream, and the
 * mark taken in SetEntry separates its output from earlier entries.
 */
#include "tests/unpack/decoder_fixture.h"

#include <cstring>

#include "tests/support/archive_builder.h"
#include "unpack/lz_decoder.h"

namespace {
ssize_t SinkWrite(void* cookie, const char* data, size_t size)
{
    auto* sink = static_cast<OutputSink*>(cookie);
    // A write that fits only in part is cut: with room for 10, a write of 15 records 10 bytes.
    const size_t n = size < sink->room ? size : sink->room;
    if (n == 0)
        return -1;
    sink->room -= n;
    sink->bytes.append(data, n);
    sink->writes.push_back(n);
    return static_cast<ssize_t>(n);
}
}  // namespace

OutputSink::OutputSink()
{
    cookie_io_functions_t io{};
    io.write = SinkWrite;
    stream = fopencookie(this, "wb", io);
    // Unbuffered: each WriteOutput reaches the sink as one write, and a refused byte is seen at once.
    setvbuf(stream, nullptr, _IONBF, 0);
}

OutputSink::~OutputSink() { std::fclose(stream); }

void DecoderFixture::SetUp() { InitCrcTable(context.get()); context->archiveFormat = 2; }

void DecoderFixture::TearDown()
{
    if (packedStream_ != nullptr)
        std::fclose(packedStream_);
}

void DecoderFixture::SetEntry(const Bytes& bytes, int64_t unpackedSize, int64_t packedSize)
{
    // The old stream reads the vector in place, so it is closed before the vector is replaced.
    if (packedStream_ != nullptr)
        std::fclose(packedStream_);
    packed = bytes;
    if (packed.empty())
        packed.push_back(0);   // fmemopen needs a buffer; packedLeft 0 keeps it unread
    packedStream_ = fmemopen(packed.data(), packed.size(), "rb");
    ASSERT_NE(packedStream_, nullptr);
    context->packedStream = packedStream_;
    context->packedLeft = packedSize >= 0 ? packedSize : static_cast<int64_t>(bytes.size());
    context->unpackedLeft = unpackedSize;
    context->outputStream = sink->stream;
    context->testOnly = 0;
    context->fileCrc = CRC32_START;
    outputMark_ = sink->bytes.size();
}

std::string DecoderFixture::Unpack(const Bytes& bytes, int64_t unpackedSize, int32_t solid)
{
    SetEntry(bytes, unpackedSize);
    UnpackFile(context.get(), window.data(), solid);
    return sink->bytes.substr(outputMark_);
}

void DecoderFixture::SetInput(const Bytes& bytes)
{
    std::memset(context->inputBuffer, 0, sizeof context->inputBuffer);
    std::memcpy(context->inputBuffer, bytes.data(), std::min(bytes.size(), sizeof context->inputBuffer));
    context->inputPos = 0;
    context->bitPos = 0;
    context->inputEnd = context->validEnd = static_cast<uint32_t>(std::min(bytes.size(), sizeof context->inputBuffer));
    // Exhausted with nothing left to read: the bytes placed here are the reader's whole input, and
    // no packed stream is needed.
    context->inputExhausted = 1;
    context->packedLeft = 0;
}

uint32_t DecoderFixture::StandardCrcOfOutput(size_t from) const
{
    return StandardCrc32(sink->bytes.data() + from, sink->bytes.size() - from);
}
