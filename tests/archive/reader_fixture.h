// A context opened on bytes in memory, for the reader's tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "archive/archive_context.h"
#include "archive/archive_headers.h"
#include "archive/checksum.h"
#include "tests/support/archive_builder.h"
#include "tools/entry_walk/entry_walk.h"

struct ReaderFixture : ::testing::Test {
    std::unique_ptr<ArchiveContext> context = std::make_unique<ArchiveContext>();
    Bytes data;

    void SetUp() override { InitCrcTable(context.get()); }
    void TearDown() override { Close(); }

    // Opens a temporary file holding `bytes` as the archive stream, positioned at offset 0. A real
    // file, not a memory stream, so that seeks beyond the end behave as they do on disk.
    void Open(const Bytes& bytes)
    {
        Close();
        // A fresh zero-filled context for every archive, as an extraction has.
        *context = ArchiveContext{};
        InitCrcTable(context.get());
        data = bytes;
        context->archiveStream = std::tmpfile();
        ASSERT_NE(context->archiveStream, nullptr);
        if (!bytes.empty()) {
            ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), context->archiveStream), bytes.size());
        }
        std::rewind(context->archiveStream);
    }

    // Opens the bytes and locates the archive; on success skips the rest of the main header.
    int32_t OpenAndLocate(const Bytes& bytes)
    {
        Open(bytes);
        return OpenArchiveAtFirstBlock(context.get());
    }

    long Position() const { return std::ftell(context->archiveStream); }

    void Close()
    {
        if (context->archiveStream != nullptr)
            std::fclose(context->archiveStream);
        context->archiveStream = nullptr;
    }
};
