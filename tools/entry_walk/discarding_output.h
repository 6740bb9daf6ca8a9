// An output stream for entries that are decoded only to be checked or counted: it takes every
// write at once, unbuffered, without a system call or a copy. An entry needs an output for its
// checksum to be kept.
#pragma once

#include <cstdio>

// Null when the C library cannot make the stream.
FILE* OpenDiscardingOutput();
