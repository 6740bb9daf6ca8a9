/*
 * Escapes a name in one pass over its bytes. ASCII controls are settled first; for other bytes the
 * UTF-8 decoder's length and code point decide between copying, a C1 escape and a hex byte. Each
 * step consumes at least one byte, so malformed input cannot stall the loop. Backslashes are
 * copied as they are, so the result is for reading and cannot be turned back reliably.
 */
#include "tools/shown_name.h"

#include <cstdio>

namespace {

constexpr unsigned char FIRST_PRINTABLE = 0x20;
constexpr unsigned char DELETE = 0x7F;
constexpr unsigned C1_FIRST = 0x80;
constexpr unsigned C1_LAST = 0x9F;

const char* NamedEscape(unsigned char c)
{
    switch (c) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: return nullptr;
    }
}

void AppendByteEscape(std::string& out, unsigned char c)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", c);
    out += escape;
}

// The length of the valid UTF-8 sequence at `p` (at most `left` bytes) and its code point; 0
// when it is not one (a stray continuation, a truncated or overlong sequence, a surrogate).
size_t Utf8Sequence(const unsigned char* p, size_t left, unsigned& codePoint)
{
    size_t length;
    // The smallest code point that needs this length. It exposes overlong forms: C0 AF decodes to
    // 0x2F, below 0x80, and is refused.
    unsigned minimum;
    if (p[0] < 0x80) { codePoint = p[0]; return 1; }
    if ((p[0] & 0xE0) == 0xC0) { length = 2; minimum = 0x80; codePoint = p[0] & 0x1F; }
    else if ((p[0] & 0xF0) == 0xE0) { length = 3; minimum = 0x800; codePoint = p[0] & 0x0F; }
    else if ((p[0] & 0xF8) == 0xF0) { length = 4; minimum = 0x10000; codePoint = p[0] & 0x07; }
    else return 0;
    // Must precede the loop, which would otherwise read past the end of a truncated sequence.
    if (length > left)
        return 0;
    for (size_t i = 1; i < length; i++) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: C3 A9 gives 0x03 << 6 | 0x29, which is 0xE9.
        codePoint = codePoint << 6 | (p[i] & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

}  // namespace

std::string ShownName(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = bytes[i];
        if (c < FIRST_PRINTABLE || c == DELETE) {
            const char* named = NamedEscape(c);
            if (named != nullptr)
                out += named;
            else
                AppendByteEscape(out, c);
            i++;
            continue;
        }
        unsigned codePoint = 0;
        const size_t length = Utf8Sequence(bytes + i, text.size() - i, codePoint);
        if (length == 0) {
            // Only one byte is consumed, so decoding resumes at the very next one: E2 82 followed
            // by "A" becomes \xe2\x82A, and the letter survives.
            AppendByteEscape(out, c);
            i++;
        } else if (codePoint >= C1_FIRST && codePoint <= C1_LAST) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", codePoint);
            out += escape;
            i += length;
        } else {
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}
