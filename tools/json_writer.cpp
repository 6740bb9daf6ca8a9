/*
 * Builds JSON text from the inside out: scalars are rendered to strings first, and arrays and
 * objects only join finished strings with separators and indentation. A nested array or object
 * must therefore be rendered at its own deeper indent before it is added to its parent.
 */
#include "tools/json_writer.h"

#include <cstdio>

namespace {
constexpr int INDENT_STEP = 2;
constexpr unsigned char FIRST_PRINTABLE = 0x20;
}  // namespace

std::string JsonString(const std::string& text)
{
    std::string out = "\"";
    // Unsigned bytes keep UTF-8 sequences (0x80 and up) from comparing below 0x20, so they pass
    // through unchanged.
    for (const unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < FIRST_PRINTABLE) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04X", c);
                out += escape;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string JsonNumber(int64_t value) { return std::to_string(value); }

std::string JsonBool(bool value) { return value ? "true" : "false"; }

std::string JsonArray(const std::vector<std::string>& items, int indent)
{
    if (items.empty())
        return "[]";
    const std::string inner(static_cast<size_t>(indent), ' ');
    std::string text = "[\n";
    for (size_t i = 0; i < items.size(); i++)
        text += (i ? ",\n" : "") + inner + items[i];
    // With an indent of 4 the items sit at four spaces and the bracket at two. The indent must be
    // at least INDENT_STEP, since a negative difference becomes a huge size_t.
    return text + "\n" + std::string(static_cast<size_t>(indent - INDENT_STEP), ' ') + "]";
}

JsonObject& JsonObject::Add(const std::string& key, std::string renderedValue)
{
    // The value goes in verbatim, so plain text must already be quoted by JsonString. A repeated
    // key stays as a second member.
    members_.emplace_back(key, std::move(renderedValue));
    return *this;
}

std::string JsonObject::Inline() const
{
    std::string text = "{";
    for (size_t i = 0; i < members_.size(); i++)
        text += (i ? ", " : "") + JsonString(members_[i].first) + ": " + members_[i].second;
    return text + "}";
}

std::string JsonObject::Block(int indent) const
{
    const std::string inner(static_cast<size_t>(indent), ' ');
    std::string text = "{\n";
    for (size_t i = 0; i < members_.size(); i++)
        text += (i ? ",\n" : "") + inner + JsonString(members_[i].first) + ": " + members_[i].second;
    return text + "\n" + std::string(static_cast<size_t>(indent - INDENT_STEP), ' ') + "}";
}
