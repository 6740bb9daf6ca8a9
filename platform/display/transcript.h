// The transcript: what a person would have seen and heard, one UTF-8 line per event, written to
// the file named by OS2TRANSCRIPT (started afresh by each run) and flushed line by line. Without
// OS2TRANSCRIPT the headless display writes it to stderr; the terminal keeps it to itself (the
// screen shows it).
#pragma once

#include <string>

// Opens OS2TRANSCRIPT, emptying what an earlier run left there; the first line opens it too.
void StartTranscript();
void TranscriptLine(const std::string& line);
void SetTranscriptToStderr(bool toStderr);
// True when transcript lines already reach stderr.
bool TranscriptOnStderr();
void ResetTranscript();
// Quotes a code page 850 text for a transcript line: "...", with \n, \" and \\ escaped.
std::string TranscriptQuote(const char* cp850);
