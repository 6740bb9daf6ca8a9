// Code page 850, the code page of the system's texts and names, and its conversion to and from
// UTF-8, the encoding of host names. Also the upper-casing that WinUpper applies.
#pragma once

#include <string>

// UTF-8 to code page 850. False when a character has no code page 850 form (or the UTF-8 is
// malformed); `out` is then incomplete.
bool Cp850FromUtf8(const std::string& utf8, std::string& out);
std::string Utf8FromCp850(const std::string& cp850);
// The upper-case form of a code page 850 character (itself when it has none in the code page).
unsigned char Cp850Upper(unsigned char c);
// A whole code page 850 name upper-cased: the form under which names compare without regard to case.
std::string Cp850UpperName(const std::string& cp850);
