/*
 * Turns code page 850 bytes into UTF-8 record text and back. Escaping works on the bytes before
 * the conversion to UTF-8, unescaping after the conversion back, so one escape stands for one
 * byte. Callers trim a field before unescaping it, so an edge space written as %20 survives.
 */
#include "platform/profile/escaped_text.h"

#include <cstring>

#include "platform/codepage/cp850.h"

namespace {

constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE_BYTE = 0x7F;
constexpr const char* HEX_DIGITS = "0123456789ABCDEF";

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string EscapeText(const std::string& cp850, const char* structural)
{
    std::string escaped;
    for (size_t i = 0; i < cp850.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(cp850[i]);
        const bool edgeSpace = c == ' ' && (i == 0 || i + 1 == cp850.size());
        // The control byte test stands before strchr, which would match a zero byte against the
        // terminator of the list.
        if (c < FIRST_PRINTABLE || c == DELETE_BYTE || c == '%' || edgeSpace ||
            (structural != nullptr && std::strchr(structural, c) != nullptr)) {
            escaped += '%';
            escaped += HEX_DIGITS[c >> 4];
            escaped += HEX_DIGITS[c & 0x0F];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return Utf8FromCp850(escaped);
}

bool UnescapeText(const std::string& utf8, std::string& cp850)
{
    std::string bytes;
    // The output is cleared only after the conversion succeeds, so a false return leaves it
    // unchanged.
    if (!Cp850FromUtf8(utf8, bytes))
        return false;
    cp850.clear();
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '%' && i + 2 < bytes.size() && HexValue(bytes[i + 1]) >= 0 && HexValue(bytes[i + 2]) >= 0) {
            // %5B gives 5 * 16 + 11 = 91. The decoded byte is not scanned again: %2541 becomes
            // %41.
            cp850 += static_cast<char>(HexValue(bytes[i + 1]) * 16 + HexValue(bytes[i + 2]));
            i += 2;
        } else {
            cp850 += bytes[i];
        }
    }
    return true;
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}
