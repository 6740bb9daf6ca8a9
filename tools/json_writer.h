// A small writer of the JSON the tools print: values rendered as text, objects kept in the order
// their members were added, written on one line or one member a line.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A JSON string literal of UTF-8 text.
std::string JsonString(const std::string& text);
std::string JsonNumber(int64_t value);
std::string JsonBool(bool value);
constexpr const char* JSON_NULL = "null";

// Items written one a line at `indent`, the closing bracket one level less; "[]" when empty.
std::string JsonArray(const std::vector<std::string>& items, int indent);

class JsonObject {
public:
    JsonObject& Add(const std::string& key, std::string renderedValue);
    JsonObject& Add(const std::string& key, const char* text) { return Add(key, JsonString(text)); }
    JsonObject& Number(const std::string& key, int64_t value) { return Add(key, JsonNumber(value)); }
    JsonObject& Text(const std::string& key, const std::string& text) { return Add(key, JsonString(text)); }
    JsonObject& Bool(const std::string& key, bool value) { return Add(key, JsonBool(value)); }
    // {"a": 1, "b": 2}
    std::string Inline() const;
    // Each member on its own line at `indent` spaces, the closing brace one level less.
    std::string Block(int indent) const;

private:
    std::vector<std::pair<std::string, std::string>> members_;
};
