// The terminal display's input decoder fed raw bytes: the key sequences of vt100, vt220, xterm,
// the linux console and rxvt; characters in UTF-8 and in 8-bit code pages as code page 850; and
// bytes that decode to nothing, which must cost nothing after them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/display/terminal_input.h"

namespace {

std::string Describe(const InputEvent& e)
{
    char text[64];
    std::snprintf(text, sizeof text, "flags=0x%04x ch=0x%02x vk=0x%02x", e.flags, e.ch, e.vk);
    return text;
}

// The events the bytes give, with a pause after them (as when nothing more comes).
std::vector<std::string> Decode(const std::string& bytes, const HighHalf* eightBit = nullptr)
{
    TerminalInput input;
    StartTerminalInput(input, eightBit);
    std::vector<std::string> events;
    InputEvent event;
    for (const char byte : bytes)
        if (FeedTerminalByte(input, static_cast<unsigned char>(byte), event))
            events.push_back(Describe(event));
    if (EndPause(input, event))
        events.push_back(Describe(event));
    return events;
}

std::string Key(const std::string& name)
{
    InputEvent event;
    EXPECT_TRUE(NamedKeyEvent(name, event)) << name;
    return Describe(event);
}

// A typed code page 850 character.
std::string Char(unsigned char cp850, bool alt = false)
{
    InputEvent event;
    event.flags = KC_CHAR | (alt ? KC_ALT : 0);
    event.ch = cp850;
    return Describe(event);
}

TEST(TerminalInputTest, KeySequencesOfTheCommonTerminals)
{
    struct Case {
        const char* terminal;
        const char* bytes;
        const char* key;
    };
    const Case cases[] = {
        // vt100: cursor and PF keys in application mode, the keypad in application mode.
        {"vt100", "\033OA", "Up"},            {"vt100", "\033OD", "Left"},        {"vt100", "\033OP", "F1"},
        {"vt100", "\033OS", "F4"},            {"vt100", "\033OM", "PadEnter"},    {"vt100", "\033Op", "0"},
        {"vt100", "\033Oy", "9"},             {"vt100", "\033Om", "-"},           {"vt100", "\033On", "."},
        {"vt100", "\033[B", "Down"},
        // vt220: the editing keypad and the function keys as CSI n ~.
        {"vt220", "\033[1~", "Home"},         {"vt220", "\033[2~", "Insert"},     {"vt220", "\033[3~", "Delete"},
        {"vt220", "\033[4~", "End"},          {"vt220", "\033[5~", "PageUp"},     {"vt220", "\033[6~", "PageDown"},
        {"vt220", "\033[17~", "F6"},          {"vt220", "\033[21~", "F10"},       {"vt220", "\033[23~", "F11"},
        {"vt220", "\033[24~", "F12"},         {"vt220", "\033[25~", "Shift+F3"},  {"vt220", "\033[34~", "Shift+F10"},
        // xterm: CSI letters, modifiers as CSI 1 ; m X and CSI n ; m ~, SS3 F1-F4, back-tab.
        {"xterm", "\033[H", "Home"},          {"xterm", "\033[F", "End"},         {"xterm", "\033OH", "Home"},
        {"xterm", "\033OF", "End"},           {"xterm", "\033[1;5C", "Ctrl+Right"},
        {"xterm", "\033[1;2A", "Shift+Up"},   {"xterm", "\033[1;3D", "Alt+Left"}, {"xterm", "\033[1;2P", "Shift+F1"},
        {"xterm", "\033[1;6F", "Ctrl+Shift+End"},                                 {"xterm", "\033[21;5~", "Ctrl+F10"},
        {"xterm", "\033[3;2~", "Shift+Delete"}, {"xterm", "\033[15;3~", "Alt+F5"}, {"xterm", "\033[1;9H", "Alt+Home"},
        {"xterm", "\033O5P", "Ctrl+F1"},      {"xterm", "\033[Z", "Shift+Tab"},   {"xterm", "\033[11~", "F1"},
        // The linux console: F1-F5 as Esc [ [ letter.
        {"linux", "\033[[A", "F1"},           {"linux", "\033[[E", "F5"},         {"linux", "\033[1~", "Home"},
        // rxvt: Home and End as 7 and 8, Shift as $, Ctrl as ^, Alt as a leading Esc.
        {"rxvt", "\033[7~", "Home"},          {"rxvt", "\033[8~", "End"},         {"rxvt", "\033[2$", "Shift+Insert"},
        {"rxvt", "\033[5^", "Ctrl+PageUp"},   {"rxvt", "\033[23@", "Ctrl+Shift+F11"}, {"rxvt", "\033[a", "Shift+Up"},
        {"rxvt", "\033Od", "Ctrl+Left"},      {"rxvt", "\033\033[21~", "Alt+F10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.terminal) + " " + (c.bytes + 1));
        // A key after it comes as itself: the sequence ended where it should.
        EXPECT_EQ(Decode(std::string(c.bytes) + "x"), (std::vector<std::string>{Key(c.key), Char('x')}));
    }
}

// A key the terminal's description matched is named by the bytes it is bound to.
TEST(TerminalInputTest, ADescriptionsBindingIsOneKeyOrNone)
{
    struct Case {
        const char* bytes;
        const char* key;   // null: not one key
    };
    const Case cases[] = {
        {"\033[4~", "End"},          {"\033[25~", "Shift+F3"},  {"\033[1;2P", "Shift+F1"}, {"\033[1;5C", "Ctrl+Right"},
        {"\b", "Backspace"},         {"\033\033[21~", "Alt+F10"}, {"\033OA", "Up"},
        {"\033[99~", nullptr},       {"ab", nullptr},             {"\033[2", nullptr},      {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        InputEvent event;
        EXPECT_EQ(DecodeKeySequence(c.bytes, event), c.key != nullptr);
        if (c.key != nullptr) {
            EXPECT_EQ(Describe(event), Key(c.key));
        }
    }
}

TEST(TerminalInputTest, SequencesThatAreNoKeyAreDroppedWhole)
{
    const char* const cases[] = {
        "\033[99~",            // a number no key has
        "\033[21;5;7~",        // too many parameters
        "\033[?1;2c",          // a terminal's answer (private parameters)
        "\033[<0;12;5M",       // an SGR mouse report where the description has no mouse
        "\033[M !!",           // an X10 mouse report: three raw bytes after Esc [ M
        "\033[M\xc3\xa9\x7f",  // one whose bytes look like a character and Backspace
        "\033[200~",           // the start of a bracketed paste
        "\033[2;3x",           // an unknown final
        "\033OE",              // the keypad's middle key, which has no PM key
        "\033[[Z",             // a linux console form past F5
        "\033[1234567890123456789012345678901234567890~",   // longer than any key
    };
    for (const char* bytes : cases) {
        SCOPED_TRACE(bytes + 1);
        EXPECT_EQ(Decode(std::string(bytes) + "a"), std::vector<std::string>{Char('a')});
    }
}

TEST(TerminalInputTest, EscAloneWithAKeyOrCutOff)
{
    struct Case {
        const char* bytes;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {"\033", {Key("Esc")}},
        {"\033x", {Char('x', true)}},
        {"\033X", {Key("Alt+Shift+X")}},
        {"\033\r", {Key("Alt+Enter")}},
        {"\033\xc3\xa9", {Char(0x82, true)}},   // Alt+é
        {"\033[", {Key("Alt+[")}},             // Esc [ with nothing after it in time
        {"\033O", {Key("Alt+Shift+O")}},
        {"\033\033", {Key("Alt+Esc")}},
        {"\033[2", {}},                        // a cut sequence is dropped
        {"\033[2\ra", {Key("Enter"), Char('a')}},   // ... and the byte that cut it counts
        {"\033[21\033[4~", {Key("End")}},
        {"\033[M!", {}},                       // a cut mouse report
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes + 1);
        EXPECT_EQ(Decode(c.bytes), c.keys);
    }
}

TEST(TerminalInputTest, PauseMattersOnlyAfterEsc)
{
    TerminalInput input;
    StartTerminalInput(input, nullptr);
    InputEvent event;
    EXPECT_FALSE(InputWaitsForPause(input));
    EXPECT_FALSE(FeedTerminalByte(input, 0xC3, event));
    EXPECT_FALSE(InputWaitsForPause(input));   // the rest of a character is waited for without end
    EXPECT_FALSE(FeedTerminalByte(input, 0x1B, event));
    EXPECT_TRUE(InputWaitsForPause(input));
    EXPECT_TRUE(TakeEscapeBefore(input));      // a key of the description after Esc has Alt
    EXPECT_FALSE(InputWaitsForPause(input));
    EXPECT_FALSE(FeedTerminalByte(input, 0xC3, event));
    EXPECT_FALSE(TakeEscapeBefore(input));     // ... and drops a cut character
    EXPECT_TRUE(FeedTerminalByte(input, 'a', event));
    EXPECT_EQ(Describe(event), Char('a'));
}

TEST(TerminalInputTest, Utf8CharactersAsCodePage850OrDropped)
{
    struct Case {
        const char* what;
        std::string bytes;
        std::string cp850;   // the characters typed
    };
    const Case cases[] = {
        {"e acute", "\xc3\xa9", "\x82"},
        {"U umlaut", "\xc3\x9c", "\x9a"},
        {"box corner (three bytes)", "\xe2\x94\x8c", "\xda"},
        {"euro: no code page 850 form", "\xe2\x82\xac", ""},
        {"emoji: four bytes, no form", "\xf0\x9f\x98\x80", ""},
        {"C1 control", "\xc2\x85", ""},
        {"invalid byte", "\xff", ""},
        {"lone continuation", "\x80", ""},
        {"overlong slash", "\xc0\xaf", ""},
        {"overlong three bytes", "\xe0\x80\xaf", ""},
        {"surrogate", "\xed\xa0\x80", ""},
        {"past U+10FFFF", "\xf4\x90\x80\x80", ""},
        {"cut by a letter", "\xc3" "b", "b"},
        {"cut by another character", "\xe2\x94\xc3\xa9", "\x82"},
        {"NUL and other controls", std::string("\0\x1c\x1f", 3), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> expected;
        for (const char ch : c.cp850 + "a")
            expected.push_back(Char(static_cast<unsigned char>(ch)));
        EXPECT_EQ(Decode(c.bytes + "a"), expected);
    }
    EXPECT_EQ(Decode("\x7f\b\t\x01"), (std::vector<std::string>{Key("Backspace"), Key("Backspace"), Key("Tab"),
                                                                 Key("Ctrl+a")}));
}

TEST(TerminalInputTest, EightBitCodePagesTheLocaleNames)
{
    struct Case {
        const char* codeset;
        std::string bytes;
        std::string cp850;   // typed; empty where the set is read as UTF-8 (the bytes decode to nothing)
    };
    const Case cases[] = {
        {"ISO-8859-1", "\xe9\xa4\xdc", "\x82\xcf\x9a"},   // é ¤ Ü
        {"ISO-8859-15", "\xe9\xa4", "\x82"},              // é; € has no form
        {"CP1252", "\x80\xe9", "\x82"},                   // € dropped, é
        {"IBM850", "\x82\x9a", "\x82\x9a"},               // its own bytes
        {"KOI8-R", "\xc1", ""},                           // Cyrillic a: no form
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codeset);
        HighHalf high{};
        ASSERT_TRUE(EightBitCodePage(c.codeset, high));
        std::vector<std::string> expected;
        for (const char ch : c.cp850 + "a")
            expected.push_back(Char(static_cast<unsigned char>(ch)));
        EXPECT_EQ(Decode(c.bytes + "a", &high), expected);
    }
    // UTF-8 itself, 7-bit, multibyte and unknown sets are no 8-bit code page: read as UTF-8.
    for (const char* codeset : {"UTF-8", "utf8", "ANSI_X3.4-1968", "EUC-JP", "GB18030", "NO-SUCH-SET", ""}) {
        SCOPED_TRACE(codeset);
        HighHalf high{};
        EXPECT_FALSE(EightBitCodePage(codeset, high));
    }
}

TEST(TerminalInputTest, TheLocaleDeclaresTheCodeset)
{
    struct Case {
        const char* lcAll;
        const char* lcCtype;
        const char* lang;
        const char* loaded;
        const char* codeset;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "ANSI_X3.4-1968", ""},   // no locale: none declared
        {nullptr, nullptr, "C", "ANSI_X3.4-1968", "ANSI_X3.4-1968"},
        {nullptr, nullptr, "C.UTF-8", "UTF-8", "UTF-8"},
        {nullptr, nullptr, "de_DE.ISO-8859-15@euro", "ANSI_X3.4-1968", "ISO-8859-15"},   // not installed
        {nullptr, "fr_FR.CP1252", "de_DE.UTF-8", "UTF-8", "CP1252"},
        {"en_US.UTF-8", "fr_FR.CP1252", "de_DE.ISO-8859-1", "UTF-8", "UTF-8"},
        {"", "", "de_DE", "ISO-8859-1", "ISO-8859-1"},   // no code set in the name: the loaded one's
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lcAll ? c.lcAll : "-") + " " + (c.lcCtype ? c.lcCtype : "-") + " " +
                     (c.lang ? c.lang : "-"));
        EXPECT_EQ(DeclaredCodeset(c.lcAll, c.lcCtype, c.lang, c.loaded), c.codeset);
    }
}

}  // namespace
