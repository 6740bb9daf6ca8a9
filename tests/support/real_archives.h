// The real archives, made by the format's own archiver, live outside the project: the cache
// variable MIRA_REAL_ARCHIVES names their folder (MIRA_FIXTURES here). A test that needs them
// starts with SKIP_WITHOUT_REAL_ARCHIVES(): without the folder it is skipped with one line saying
// where it looked, or fails when the build was configured with MIRA_REQUIRE_REAL_ARCHIVES.
#pragma once

#include <filesystem>

#include <gtest/gtest.h>

#define SKIP_WITHOUT_REAL_ARCHIVES()                                                              \
    do {                                                                                          \
        if (!std::filesystem::is_directory(MIRA_FIXTURES)) {                                      \
            if (MIRA_FIXTURES_REQUIRED)                                                           \
                FAIL() << "the real archives are required and not in " MIRA_FIXTURES;            \
            GTEST_SKIP() << "no real archives in " MIRA_FIXTURES " (configure MIRA_REAL_ARCHIVES)"; \
        }                                                                                         \
    } while (false)
