/*
 * Keeps the transcript lines in memory and also writes them out where there is a place for them.
 * TranscriptLine opens the output if needed, stores the line, then sends it to the file, else to
 * stderr if that was chosen, else nowhere. The functions share one State(); ResetTranscript clears
 * it except for the stderr choice.
 */
#include "platform/display/transcript.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "os2emu_display.h"
#include "platform/codepage/cp850.h"

namespace {

struct Transcript {
    bool opened = false;
    FILE* file = nullptr;
    bool toStderr = false;
    std::vector<std::string> lines;
};

Transcript& State()
{
    static Transcript transcript;
    return transcript;
}

}  // namespace

void StartTranscript()
{
    Transcript& t = State();
    if (t.opened)
        return;
    // Set even if the file then fails to open, so the message appears once and not for every line.
    t.opened = true;
    if (const char* path = std::getenv("OS2TRANSCRIPT"); path != nullptr && path[0] != '\0') {
        t.file = std::fopen(path, "w");
        if (t.file == nullptr)
            std::fprintf(stderr, "os2: the transcript %s cannot be opened\n", path);
    }
}

void TranscriptLine(const std::string& line)
{
    Transcript& t = State();
    StartTranscript();
    t.lines.push_back(line);
    FILE* out = t.file != nullptr ? t.file : (t.toStderr ? stderr : nullptr);
    if (out != nullptr) {
        std::fprintf(out, "%s\n", line.c_str());
        std::fflush(out);
    }
}

void SetTranscriptToStderr(bool toStderr) { State().toStderr = toStderr; }

bool TranscriptOnStderr()
{
    const Transcript& t = State();
    return t.opened && t.file == nullptr && t.toStderr;
}

void ResetTranscript()
{
    Transcript& t = State();
    t.lines.clear();
    if (t.file != nullptr)
        std::fclose(t.file);
    t.file = nullptr;
    t.opened = false;   // OS2TRANSCRIPT is read again
}

std::string TranscriptQuote(const char* cp850)
{
    std::string out = "\"";
    const std::string utf8 = Utf8FromCp850(cp850 != nullptr ? cp850 : "");
    // Going byte by byte cannot split a character: in UTF-8 the bytes of a longer one are all 0x80
    // or above and match none of these tests.
    for (char c : utf8) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + c;
        else
            out += c;
    }
    return out + "\"";
}

std::vector<std::string> Os2EmuTranscript() { return State().lines; }
