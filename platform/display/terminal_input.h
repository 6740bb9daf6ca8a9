// What a terminal sends, decoded to the display's key events whatever the locale says: characters
// in UTF-8 (or in the terminal's 8-bit code page where the locale names one) become code page 850
// characters or are dropped, escape sequences become keys or are dropped, never typed. The
// terminal display feeds it the bytes that its description's keys did not match; it needs no
// terminal itself.
#pragma once

#include <array>
#include <string>

#include "platform/display/display.h"

// The keypad in application mode (which the terminal display asks for) sends Esc O and a letter
// for each key; they are decoded here, whatever the terminal's description says of them.
struct KeypadKey {
    const char* sequence;
    const char* name;   // the key as the script names it
};
inline constexpr KeypadKey KEYPAD_KEYS[] = {
    {"\033OM", "PadEnter"}, {"\033Oj", "*"}, {"\033Ok", "+"}, {"\033Ol", ","}, {"\033Om", "-"},
    {"\033On", "."},        {"\033Oo", "/"}, {"\033OX", "="}, {"\033Op", "0"}, {"\033Oq", "1"},
    {"\033Or", "2"},        {"\033Os", "3"}, {"\033Ot", "4"}, {"\033Ou", "5"}, {"\033Ov", "6"},
    {"\033Ow", "7"},        {"\033Ox", "8"}, {"\033Oy", "9"},
};

// The bytes 0x80-0xFF of an 8-bit code page as Unicode; 0 where the code page has no character.
using HighHalf = std::array<char32_t, 128>;

enum class InputState {
    Ground,     // between keys
    Escape,     // after Esc: a lone Esc, Alt with the next key, or a sequence's start
    Sequence,   // in Esc [ ... or Esc O ...
    Mouse,      // in the three bytes after Esc [ M
    Utf8,       // in a UTF-8 character
};

struct TerminalInput {
    bool eightBit = false;        // the terminal sends `high`, not UTF-8
    HighHalf high{};
    InputState state = InputState::Ground;
    bool alt = false;             // an Esc came before the key being decoded
    std::string sequence;         // the escape sequence so far: its introducer ([ or O) and what followed
    bool overlong = false;        // the sequence outgrew MAX_SEQUENCE and is dropped at its end
    int mouseBytesLeft = 0;
    char32_t partial = 0;         // the UTF-8 character so far
    int continuationsLeft = 0;
    unsigned char lowest = 0;     // the range of the next continuation byte (it excludes overlong
    unsigned char highest = 0;    // forms, surrogates and values past U+10FFFF)
};

// The code set the locale declares for the terminal: the part after the dot of the first set of
// LC_ALL, LC_CTYPE and LANG ("de_DE.ISO-8859-15@euro" declares ISO-8859-15), or, when that names
// none, `loadedCodeset` (the code set of the locale loaded for it). Empty when nothing is set.
std::string DeclaredCodeset(const char* lcAll, const char* lcCtype, const char* lang, const char* loadedCodeset);
// The high half of `codeset` when it is an 8-bit code page with characters above 0x7F; false for
// UTF-8, for 7-bit and multibyte sets and for sets this system does not know, which are read as UTF-8.
bool EightBitCodePage(const std::string& codeset, HighHalf& high);

// Decoding starts between keys, reading UTF-8, or the 8-bit code page when one is given.
void StartTerminalInput(TerminalInput& input, const HighHalf* eightBit);
// One byte from the terminal; true when it ends a key, which is then in `event`.
bool FeedTerminalByte(TerminalInput& input, unsigned char byte, InputEvent& event);
// True while a pause decides what the bytes so far mean: a lone Esc, or Esc [ alone.
bool InputWaitsForPause(const TerminalInput& input);
// Nothing more came at once: a lone Esc is Esc, Esc then [ or O alone is Alt with that key, a cut
// sequence is dropped. True when that gives a key.
bool EndPause(TerminalInput& input, InputEvent& event);
// A key that the terminal's description matched comes next: true when an Esc came just before it
// (the key is then with Alt). Whatever else was partly decoded is dropped.
bool TakeEscapeBefore(TerminalInput& input);

// The one key that `bytes` make (a key the terminal's description binds to them, named as the
// common terminals name it); false when they make none or more than one.
bool DecodeKeySequence(const std::string& bytes, InputEvent& event);

// The key event for a key name with its modifiers ("Alt+F10").
bool NamedKeyEvent(const std::string& name, InputEvent& event);
