// The end of a tool's run: standard output flushed, and a write to it that failed reported, so
// that output lost to a full disk or a closed pipe never ends with a success status.
#pragma once

// Standard output cannot be written (every tool, every command).
constexpr int OUTPUT_ERROR_STATUS = 74;

// Flushes standard output and, when it could not be written, says so on standard error as
// `program` and turns a successful (0) `status` into OUTPUT_ERROR_STATUS. Returns the status to exit with.
int FinishOutput(const char* program, int status);
