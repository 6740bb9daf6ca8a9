// Each test of the file layer runs on its own prefix in a new temporary folder, with the layer's
// state reset, no faults and no host hook.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "os2.h"
#include "os2emu_faults.h"
#include "os2emu_files.h"
#include "tests/support/host_files.h"

class TempPrefix : public ::testing::Test {
protected:
    void SetUp() override
    {
        prefix = root + "/prefix";
        ::setenv("OS2PREFIX", prefix.c_str(), 1);
        Os2SetFaults("");
        Os2SetHostHook(nullptr, nullptr);
        Os2ResetLayer();
        ASSERT_EQ(Os2InitializeLayer(), 0u);
        driveC = prefix + "/drive_c";
    }

    void TearDown() override
    {
        Os2SetHostHook(nullptr, nullptr);
        Os2SetFaults("");
        Os2ResetLayer();
    }

    // Host-side set-up and checks, below drive C: unless the path is absolute.
    std::string Host(const std::string& path) const { return path[0] == '/' ? path : driveC + "/" + path; }

    void WriteHost(const std::string& path, const std::string& content) const
    {
        std::filesystem::create_directories(std::filesystem::path(Host(path)).parent_path());
        std::ofstream(Host(path), std::ios::binary) << content;
    }

    std::string ReadHost(const std::string& path) const
    {
        std::ifstream in(Host(path), std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    bool HostExists(const std::string& path) const
    {
        struct stat status {};
        return ::lstat(Host(path).c_str(), &status) == 0;
    }

    mode_t HostMode(const std::string& path) const
    {
        struct stat status {};
        ::stat(Host(path).c_str(), &status);
        return status.st_mode;
    }

    ScratchFolder scratch;                   // the temporary folder, removed with the test
    const std::string root = scratch.Root();
    std::string prefix;                      // $OS2PREFIX
    std::string driveC;   // the host folder of C:
};
