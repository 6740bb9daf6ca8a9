// The terminal's bytes as keys: a small state machine, so that one byte that cannot be decoded
// costs that byte (or the sequence it cuts) and nothing after it.
#include "platform/display/terminal_input.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/codepage/cp850.h"
#include "platform/display/script.h"

namespace {

constexpr unsigned char ESC = 27;
constexpr unsigned char DEL = 127;
constexpr unsigned char CTRL_BACKSPACE = 8;
constexpr unsigned char LAST_CONTROL_LETTER = 26;
constexpr unsigned char FIRST_HIGH_BYTE = 0x80;
// An escape sequence ends with a byte of this range; parameters and intermediates come before it.
constexpr unsigned char FIRST_FINAL = 0x40;
constexpr unsigned char LAST_FINAL = 0x7E;
constexpr unsigned char FIRST_INTERMEDIATE = 0x20;
// What a key's sequence can be; a longer one is not a key and is dropped whole.
constexpr size_t MAX_SEQUENCE = 32;
// Above any number a key's sequence has; larger parameters stop growing here.
constexpr int PARAMETER_LIMIT = 9999;
// An X10 mouse report: Esc [ M, then the button, column and row as one byte each.
constexpr int MOUSE_REPORT_BYTES = 3;
// The modifier parameter (CSI 1 ; m X) is 1 plus these bits.
constexpr int MODIFIER_SHIFT = 1;
constexpr int MODIFIER_ALT = 2;
constexpr int MODIFIER_CTRL = 4;
constexpr int MODIFIER_META = 8;
constexpr unsigned char UTF8_CONTINUATION_LOW = 0x80;
constexpr unsigned char UTF8_CONTINUATION_HIGH = 0xBF;
constexpr unsigned char UTF8_PAYLOAD_MASK = 0x3F;
constexpr int UTF8_PAYLOAD_BITS = 6;

// CSI n ~: the vt220 editing keys and function keys (xterm, linux console, rxvt alike). vt220's
// Find and Select are where Home and End are on a PC keyboard; 25 and up are the vt220's F13-F20,
// which the linux console and rxvt send for Shift with F3-F10.
struct NumberedKey {
    int number;
    const char* name;
};
constexpr NumberedKey TILDE_KEYS[] = {
    {1, "Home"},       {2, "Insert"},     {3, "Delete"},     {4, "End"},        {5, "PageUp"},
    {6, "PageDown"},   {7, "Home"},       {8, "End"},        {11, "F1"},        {12, "F2"},
    {13, "F3"},        {14, "F4"},        {15, "F5"},        {17, "F6"},        {18, "F7"},
    {19, "F8"},        {20, "F9"},        {21, "F10"},       {23, "F11"},       {24, "F12"},
    {25, "Shift+F3"},  {26, "Shift+F4"},  {28, "Shift+F5"},  {29, "Shift+F6"},  {31, "Shift+F7"},
    {32, "Shift+F8"},  {33, "Shift+F9"},  {34, "Shift+F10"},
};

// The final letter of CSI X / CSI 1 ; m X and of SS3 X (cursor keys in either mode, xterm's F1-F4).
struct LetterKey {
    char letter;
    const char* name;
};
constexpr LetterKey LETTER_KEYS[] = {
    {'A', "Up"}, {'B', "Down"}, {'C', "Right"}, {'D', "Left"}, {'H', "Home"},
    {'F', "End"}, {'P', "F1"},  {'Q', "F2"},    {'R', "F3"},   {'S', "F4"},
};
// rxvt: Shift with a cursor key is CSI a-d, Ctrl with one is SS3 a-d.
constexpr char RXVT_ARROWS[] = "abcd";
constexpr const char* ARROW_NAMES[] = {"Up", "Down", "Right", "Left"};
// The linux console's F1-F5: Esc [ [ A to E.
constexpr LetterKey LINUX_FUNCTION_KEYS[] = {{'A', "F1"}, {'B', "F2"}, {'C', "F3"}, {'D', "F4"}, {'E', "F5"}};

std::string ModifierPrefix(int modifier)
{
    std::string prefix;
    const int bits = modifier - 1;
    if (bits <= 0)
        return prefix;
    if ((bits & (MODIFIER_ALT | MODIFIER_META)) != 0)
        prefix += "Alt+";
    if ((bits & MODIFIER_CTRL) != 0)
        prefix += "Ctrl+";
    if ((bits & MODIFIER_SHIFT) != 0)
        prefix += "Shift+";
    return prefix;
}

// The numbers of a sequence's parameters ("1;5" is 1 and 5, an empty one is 0). False for
// anything else (private parameters such as ? or <), which no key sends.
bool Parameters(std::string_view text, std::vector<int>& numbers)
{
    numbers.assign(1, 0);
    for (const char c : text) {
        if (c == ';') {
            numbers.push_back(0);
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            numbers.back() = std::min(numbers.back() * 10 + (c - '0'), PARAMETER_LIMIT);
        } else {
            return false;
        }
    }
    return true;
}

const char* LetterKeyName(char letter)
{
    for (const LetterKey& key : LETTER_KEYS)
        if (key.letter == letter)
            return key.name;
    return nullptr;
}

// The key of a whole sequence: its introducer ([ or O), parameters and final byte. False when no
// key of the common terminals sends it.
bool SequenceKeyName(const std::string& sequence, std::string& name)
{
    const char introducer = sequence[0];
    const char last = sequence.back();
    std::string_view middle(sequence);
    middle = middle.substr(1, middle.size() - 2);
    if (introducer == '[' && middle == "[") {
        for (const LetterKey& key : LINUX_FUNCTION_KEYS)
            if (key.letter == last) {
                name = key.name;
                return true;
            }
        return false;
    }
    std::vector<int> numbers;
    if (!Parameters(middle, numbers))
        return false;
    if (introducer == '[' && (last == '~' || last == '$' || last == '^' || last == '@')) {
        int modifier = numbers.size() > 1 ? numbers[1] : 0;
        if (last == '$')
            modifier = 1 + MODIFIER_SHIFT;
        else if (last == '^')
            modifier = 1 + MODIFIER_CTRL;
        else if (last == '@')
            modifier = 1 + MODIFIER_CTRL + MODIFIER_SHIFT;
        for (const NumberedKey& key : TILDE_KEYS)
            if (key.number == numbers[0] && numbers.size() <= 2) {
                name = ModifierPrefix(modifier) + key.name;
                return true;
            }
        return false;
    }
    // CSI X, CSI 1 ; m X; SS3 X, and SS3 m X of older xterms.
    if (numbers.size() > 2 || (numbers.size() == 2 && numbers[0] != 1))
        return false;
    const int modifier = numbers.size() == 2 ? numbers[1] : numbers[0];
    const std::string prefix = ModifierPrefix(modifier);
    if (const char* letterKey = LetterKeyName(last)) {
        name = prefix + letterKey;
        return true;
    }
    if (introducer == '[' && last == 'Z') {
        name = prefix + "Shift+Tab";
        return true;
    }
    for (size_t i = 0; RXVT_ARROWS[i] != '\0'; i++)
        if (last == RXVT_ARROWS[i]) {
            name = prefix + (introducer == '[' ? "Shift+" : "Ctrl+") + ARROW_NAMES[i];
            return true;
        }
    if (introducer == 'O')
        for (const KeypadKey& key : KEYPAD_KEYS)
            if (key.sequence[2] == last) {
                name = prefix + key.name;
                return true;
            }
    return false;
}

bool CharacterKey(char32_t ch, bool alt, InputEvent& event)
{
    const std::string prefix = alt ? "Alt+" : "";
    if (ch == '\r' || ch == '\n')
        return NamedKeyEvent(prefix + "Enter", event);
    if (ch == '\t')
        return NamedKeyEvent(prefix + "Tab", event);
    if (ch == DEL || ch == CTRL_BACKSPACE)
        return NamedKeyEvent(prefix + "Backspace", event);
    if (ch == ' ')
        return NamedKeyEvent(prefix + "Space", event);
    if (ch >= 1 && ch <= LAST_CONTROL_LETTER)
        return NamedKeyEvent(prefix + "Ctrl+" + static_cast<char>('a' + ch - 1), event);
    if (ch < ' ')
        return false;
    std::string utf8;
    AppendUtf8(utf8, ch);
    std::string cp850;
    if (!Cp850FromUtf8(utf8, cp850) || cp850.size() != 1)
        return false;
    event = InputEvent{};
    event.kind = InputKind::Key;
    event.flags = KC_CHAR | (alt ? KC_ALT : 0);
    event.ch = static_cast<unsigned char>(cp850[0]);
    if (alt && event.ch >= 'A' && event.ch <= 'Z')
        event.flags |= KC_SHIFT;
    return true;
}

void Reset(TerminalInput& input)
{
    input.state = InputState::Ground;
    input.alt = false;
    input.sequence.clear();
    input.overlong = false;
}

// A byte that starts a key (between keys, or after an Esc).
bool StartByte(TerminalInput& input, unsigned char byte, InputEvent& event)
{
    if (byte == ESC) {
        // Esc Esc: the second Esc starts the key that has Alt (rxvt sends Alt+F10 so).
        input.alt = input.state == InputState::Escape;
        input.state = InputState::Escape;
        return false;
    }
    if (input.state == InputState::Escape && (byte == '[' || byte == 'O')) {
        input.state = InputState::Sequence;
        input.sequence.assign(1, static_cast<char>(byte));
        return false;
    }
    const bool alt = input.state == InputState::Escape;
    Reset(input);
    if (byte < FIRST_HIGH_BYTE)
        return CharacterKey(byte, alt, event);
    if (input.eightBit) {
        const char32_t ch = input.high[byte - FIRST_HIGH_BYTE];
        return ch != 0 && CharacterKey(ch, alt, event);
    }
    // A UTF-8 lead byte: how many continuation bytes follow and the range of the first, which
    // keeps out overlong forms, surrogates and values past U+10FFFF.
    int continuations = 0;
    unsigned char lowest = UTF8_CONTINUATION_LOW;
    unsigned char highest = UTF8_CONTINUATION_HIGH;
    if (byte >= 0xC2 && byte <= 0xDF) {
        continuations = 1;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        continuations = 2;
        lowest = byte == 0xE0 ? 0xA0 : lowest;
        highest = byte == 0xED ? 0x9F : highest;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        continuations = 3;
        lowest = byte == 0xF0 ? 0x90 : lowest;
        highest = byte == 0xF4 ? 0x8F : highest;
    } else {
        return false;   // a continuation byte or one that no UTF-8 has: dropped
    }
    constexpr unsigned char LEAD_PAYLOAD_MASKS[] = {0, 0x1F, 0x0F, 0x07};
    input.state = InputState::Utf8;
    input.alt = alt;
    input.partial = byte & LEAD_PAYLOAD_MASKS[continuations];
    input.continuationsLeft = continuations;
    input.lowest = lowest;
    input.highest = highest;
    return false;
}

// A byte inside an escape sequence. False with the state unchanged when the byte cannot be in one.
bool SequenceByte(TerminalInput& input, unsigned char byte, InputEvent& event, bool& taken)
{
    taken = byte >= FIRST_INTERMEDIATE && byte <= LAST_FINAL;
    if (!taken)
        return false;
    const bool linuxFunction = input.sequence == "[" && byte == '[';
    // rxvt's Shift+key ends CSI n with $, which is an intermediate byte elsewhere.
    const bool rxvtShift =
        byte == '$' && input.sequence.find_first_not_of("0123456789", 1) == std::string::npos && input.sequence[0] == '[';
    const bool ends = (byte >= FIRST_FINAL && !linuxFunction) || rxvtShift ||
                       (input.sequence.rfind("[[", 0) == 0 && input.sequence.size() == 2);
    if (input.sequence.size() < MAX_SEQUENCE)
        input.sequence += static_cast<char>(byte);
    else
        input.overlong = true;
    if (!ends)
        return false;
    if (input.sequence == "[M") {
        input.state = InputState::Mouse;
        input.mouseBytesLeft = MOUSE_REPORT_BYTES;
        return false;
    }
    std::string name;
    const bool known = !input.overlong && SequenceKeyName(input.sequence, name);
    const bool alt = input.alt;
    Reset(input);
    return known && NamedKeyEvent((alt ? "Alt+" : "") + name, event);
}

}  // namespace

bool NamedKeyEvent(const std::string& name, InputEvent& event)
{
    event = InputEvent{};
    event.kind = InputKind::Key;
    return ParseKeyName(name, event.flags, event.ch, event.vk);
}

std::string DeclaredCodeset(const char* lcAll, const char* lcCtype, const char* lang, const char* loadedCodeset)
{
    const char* name = nullptr;
    for (const char* candidate : {lcAll, lcCtype, lang})
        if (candidate != nullptr && candidate[0] != '\0') {
            name = candidate;
            break;
        }
    if (name == nullptr)
        return "";
    std::string codeset;
    if (const char* dot = std::strchr(name, '.'))
        codeset.assign(dot + 1, std::strcspn(dot + 1, "@"));
    if (codeset.empty() && loadedCodeset != nullptr)
        codeset = loadedCodeset;
    return codeset;
}

bool EightBitCodePage(const std::string& codeset, HighHalf& high)
{
    std::string lower;
    for (const char c : codeset)
        if (c != '-' && c != '_')
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower.empty() || lower == "utf8")
        return false;
    iconv_t convert = iconv_open("UTF-32LE", codeset.c_str());
    if (convert == reinterpret_cast<iconv_t>(-1))
        return false;
    bool anyCharacter = false;
    bool multibyte = false;
    for (size_t i = 0; i < high.size(); i++) {
        char in = static_cast<char>(FIRST_HIGH_BYTE + i);
        unsigned char out[8] = {};
        char* inPointer = &in;
        char* outPointer = reinterpret_cast<char*>(out);
        size_t inLeft = 1;
        size_t outLeft = sizeof out;
        iconv(convert, nullptr, nullptr, nullptr, nullptr);
        const size_t done = iconv(convert, &inPointer, &inLeft, &outPointer, &outLeft);
        multibyte = multibyte || (done == static_cast<size_t>(-1) && errno == EINVAL);
        // One byte, one character; anything else leaves the byte without one.
        high[i] = done != static_cast<size_t>(-1) && sizeof out - outLeft == 4
                      ? static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24)
                      : 0;
        anyCharacter = anyCharacter || high[i] != 0;
    }
    iconv_close(convert);
    return anyCharacter && !multibyte;
}

void StartTerminalInput(TerminalInput& input, const HighHalf* eightBit)
{
    input = TerminalInput{};
    input.eightBit = eightBit != nullptr;
    if (eightBit != nullptr)
        input.high = *eightBit;
}

bool FeedTerminalByte(TerminalInput& input, unsigned char byte, InputEvent& event)
{
    switch (input.state) {
    case InputState::Ground:
    case InputState::Escape:
        return StartByte(input, byte, event);
    case InputState::Sequence: {
        bool taken = false;
        const bool key = SequenceByte(input, byte, event, taken);
        if (taken)
            return key;
        break;   // a cut sequence: dropped, the byte starts afresh
    }
    case InputState::Mouse:
        if (--input.mouseBytesLeft == 0)
            Reset(input);
        return false;
    case InputState::Utf8:
        if (byte >= input.lowest && byte <= input.highest) {
            input.partial = input.partial << UTF8_PAYLOAD_BITS | (byte & UTF8_PAYLOAD_MASK);
            input.lowest = UTF8_CONTINUATION_LOW;
            input.highest = UTF8_CONTINUATION_HIGH;
            if (--input.continuationsLeft > 0)
                return false;
            const bool alt = input.alt;
            const char32_t ch = input.partial;
            Reset(input);
            return CharacterKey(ch, alt, event);
        }
        break;   // a cut character: dropped, the byte starts afresh
    }
    Reset(input);
    return StartByte(input, byte, event);
}

bool InputWaitsForPause(const TerminalInput& input)
{
    return input.state == InputState::Escape || input.state == InputState::Sequence ||
           input.state == InputState::Mouse;
}

bool EndPause(TerminalInput& input, InputEvent& event)
{
    const InputState state = input.state;
    const bool alt = input.alt;
    const std::string sequence = input.sequence;
    if (!InputWaitsForPause(input))
        return false;
    Reset(input);
    if (state == InputState::Escape)
        return NamedKeyEvent(alt ? "Alt+Esc" : "Esc", event);
    // Esc [ or Esc O alone was Alt with that key.
    if (state == InputState::Sequence && sequence.size() == 1)
        return CharacterKey(static_cast<unsigned char>(sequence[0]), true, event);
    return false;
}

bool DecodeKeySequence(const std::string& bytes, InputEvent& event)
{
    TerminalInput input;
    int keys = 0;
    for (const char byte : bytes)
        keys += FeedTerminalByte(input, static_cast<unsigned char>(byte), event) ? 1 : 0;
    keys += EndPause(input, event) ? 1 : 0;
    return keys == 1;
}

bool TakeEscapeBefore(TerminalInput& input)
{
    const bool escape = input.state == InputState::Escape;
    Reset(input);
    return escape;
}
