/*
 * Turns one line of a display script into a filled-in action, or into a message saying why it
 * cannot. The line is split into a verb, matched in any case, and its argument, which the verb's
 * own branch then checks. Key names go through a separate parser that peels off modifiers before
 * it looks at the key itself, and which other input code can call directly. Nothing is kept
 * between calls, so lines can be parsed in any order.
 */
#include "platform/display/script.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "platform/codepage/cp850.h"

namespace {

// The error text for a bad count spells this number out, so the two change together.
constexpr int MAX_REPEAT = 10000;
constexpr size_t PNG_WORD_LENGTH = 3;   // "png" after "screen"
constexpr int MAX_DRAG_CELL = 500;       // the widest screen the headless display takes

struct NamedKey {
    const char* name;
    USHORT vk;
    USHORT ch;   // the character the key also gives, or 0
};

// Names are in small letters because the lookup lowers the script's word first. Enter and PadEnter
// give the same character and differ only in the virtual key.
const NamedKey NAMED_KEYS[] = {
    {"enter", VK_NEWLINE, '\r'},   {"padenter", VK_ENTER, '\r'}, {"esc", VK_ESC, 0x1B},
    {"escape", VK_ESC, 0x1B},      {"tab", VK_TAB, '\t'},        {"backspace", VK_BACKSPACE, 0x08},
    {"delete", VK_DELETE, 0},      {"insert", VK_INSERT, 0},     {"home", VK_HOME, 0},
    {"end", VK_END, 0},            {"pageup", VK_PAGEUP, 0},     {"pagedown", VK_PAGEDOWN, 0},
    {"left", VK_LEFT, 0},          {"right", VK_RIGHT, 0},       {"up", VK_UP, 0},
    {"down", VK_DOWN, 0},          {"space", VK_SPACE, ' '},
};

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s)
{
    size_t a = 0;
    size_t b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        a++;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        b--;
    return s.substr(a, b - a);
}

// Takes the whole text or nothing: "12a" and an empty text fail and leave the value as it was.
// Base 0 lets an id be written in hex, so "0x10" is 16, but a leading zero means octal: "010" is
// 8.
bool ParseNumber(const std::string& text, ULONG& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 0);
    if (*end != '\0' || v > 0xFFFFFFFFul)
        return false;
    value = static_cast<ULONG>(v);
    return true;
}

}  // namespace

// On false the outputs may already hold modifiers that were read, so the caller must not use them.
bool ParseKeyName(const std::string& name, USHORT& flags, USHORT& ch, USHORT& vk)
{
    flags = 0;
    ch = 0;
    vk = 0;
    std::string rest = name;
    for (;;) {
        const std::string lower = Lower(rest);
        // The size test keeps at least one character for the key: "Ctrl++" leaves "+", while a
        // bare "Ctrl+" is not stripped and fails further down. Modifiers may come in any order.
        if (lower.rfind("alt+", 0) == 0 && rest.size() > 4) {
            flags |= KC_ALT;
            rest = rest.substr(4);
        } else if (lower.rfind("ctrl+", 0) == 0 && rest.size() > 5) {
            flags |= KC_CTRL;
            rest = rest.substr(5);
        } else if (lower.rfind("shift+", 0) == 0 && rest.size() > 6) {
            flags |= KC_SHIFT;
            rest = rest.substr(6);
        } else {
            break;
        }
    }
    const std::string lower = Lower(rest);
    // Must come before the table, whose plain Tab entry would match first.
    if (lower == "tab" && (flags & KC_SHIFT) != 0) {
        vk = VK_BACKTAB;
        flags |= KC_VIRTUALKEY;
        return true;
    }
    for (const NamedKey& key : NAMED_KEYS) {
        if (lower == key.name) {
            vk = key.vk;
            ch = key.ch;
            // Space carries both its virtual key and a character; Delete, with no character, is a
            // virtual key alone.
            flags |= KC_VIRTUALKEY | (ch != 0 ? KC_CHAR : 0);
            return true;
        }
    }
    // Needs a digit after the f, so that "f" alone goes on to be the letter. F12 becomes VK_F1 +
    // 11, which relies on the codes being consecutive.
    if (lower.size() >= 2 && lower[0] == 'f' && std::isdigit(static_cast<unsigned char>(lower[1]))) {
        ULONG n = 0;
        if (!ParseNumber(lower.substr(1), n) || n < 1 || n > 12)
            return false;
        vk = static_cast<USHORT>(VK_F1 + n - 1);
        flags |= KC_VIRTUALKEY;
        return true;
    }
    // Shift changes letters only: "Shift+1" gives '1' with the Shift flag.
    if (rest.size() == 1 && std::isprint(static_cast<unsigned char>(rest[0]))) {
        unsigned char c = static_cast<unsigned char>(rest[0]);
        // A letter key gives the small letter; with Shift the capital one.
        if (std::isalpha(c))
            c = static_cast<unsigned char>((flags & KC_SHIFT) != 0 ? std::toupper(c) : std::tolower(c));
        ch = c;
        flags |= KC_CHAR;
        return true;
    }
    return false;
}

bool ParseScriptLine(const std::string& rawLine, ScriptAction& action, std::string& error)
{
    // The kind stays Nothing until a branch has accepted its whole argument. A blank line or a
    // comment returns true with that kind, so true alone does not mean there is something to do.
    action = ScriptAction{};
    std::string line = rawLine;
    // Only line ends go here, since blanks at the end belong to the text of a type action.
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    const std::string trimmed = Trim(line);
    if (trimmed.empty() || trimmed[0] == '#')
        return true;
    const size_t space = trimmed.find_first_of(" \t");
    const std::string verb = Lower(trimmed.substr(0, space));
    const std::string argument = space == std::string::npos ? "" : Trim(trimmed.substr(space));
    if (verb == "type") {
        // The text is everything after "type " as written, inner and trailing blanks included.
        const size_t start = line.find_first_not_of(" \t") + verb.size() + 1;
        // Counted in the untrimmed line: in "  type hi " the text starts at 2 + 4 + 1 = 7 and is
        // "hi ". A bare "type" has its start past the end and types nothing.
        const std::string text = start < line.size() ? line.substr(start) : "";
        if (!Cp850FromUtf8(text, action.text)) {
            error = "type: the text has a character outside code page 850";
            return false;
        }
        action.kind = ScriptActionKind::Type;
        return true;
    }
    if (verb == "key") {
        const size_t blank = argument.find_first_of(" \t");
        const std::string name = argument.substr(0, blank);
        if (name.empty() || !ParseKeyName(name, action.flags, action.ch, action.vk)) {
            error = "key: unknown key name \"" + name + "\"";
            return false;
        }
        if (blank != std::string::npos) {
            ULONG count = 0;
            if (!ParseNumber(Trim(argument.substr(blank)), count) || count < 1 || count > MAX_REPEAT) {
                error = "key: the count must be a number from 1 to 10000";
                return false;
            }
            action.repeat = static_cast<int>(count);
        }
        action.kind = ScriptActionKind::Key;
        return true;
    }
    if (verb == "click" || verb == "menu") {
        if (!ParseNumber(argument, action.id)) {
            error = verb + ": needs a window id, a number";
            return false;
        }
        action.kind = verb == "click" ? ScriptActionKind::Click : ScriptActionKind::Menu;
        return true;
    }
    if (verb == "drag") {
        std::istringstream numbers(argument);
        int n = 0;
        // Stops at the first number that is missing or outside 0 to 500, leaving n below 4.
        // Testing n first keeps the read inside the four cells.
        while (n < 4 && numbers >> action.cells[n] && action.cells[n] >= 0 && action.cells[n] <= MAX_DRAG_CELL)
            n++;
        std::string rest;
        // A fifth word, or letters stuck to the last number, is refused too.
        if (n < 4 || numbers >> rest) {
            error = "drag: needs four cell numbers: from column and row, to column and row";
            return false;
        }
        action.kind = ScriptActionKind::Drag;
        return true;
    }
    if (verb == "screen" && argument.empty()) {
        action.kind = ScriptActionKind::Screen;
        return true;
    }
    // A blank or the end must follow "png", so "screen pngs" falls through to the unknown action.
    // Unlike the verb, "png" must be in small letters.
    if (verb == "screen" && argument.compare(0, PNG_WORD_LENGTH, "png") == 0 &&
        (argument.size() == PNG_WORD_LENGTH || argument[PNG_WORD_LENGTH] == ' ' || argument[PNG_WORD_LENGTH] == '\t')) {
        // Only the outer blanks are cut, so a file name may have blanks inside.
        action.text = Trim(argument.substr(PNG_WORD_LENGTH));
        if (action.text.empty()) {
            error = "screen png: needs the name of the file to write";
            return false;
        }
        action.kind = ScriptActionKind::ScreenPng;
        return true;
    }
    error = "unknown action \"" + verb + "\"";
    return false;
}
