// Texts of the system (code page 850 bytes) in the prefix's plain text records: written as UTF-8
// lines, with %XX (two hex digits) for a byte that would not survive as it is: control bytes,
// '%', a leading or trailing space, and the characters that mean structure where the text stands.
#pragma once

#include <string>

// The record form of a code page 850 text; `structural` lists characters to escape as well.
std::string EscapeText(const std::string& cp850, const char* structural);
// The code page 850 text of a record field; false when the UTF-8 has no code page 850 form.
// A '%' not followed by two hex digits stands for itself.
bool UnescapeText(const std::string& utf8, std::string& cp850);
// The field without the spaces around it.
std::string Trimmed(const std::string& text);
