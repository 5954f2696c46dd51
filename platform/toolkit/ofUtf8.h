#pragma once
// UTF-8 text. A character is one well-formed UTF-8 sequence (no overlong forms, no
// surrogates, nothing above U+10FFFF); any other byte is a character of its own, read
// as Latin-1 (its value is its code point), so every text splits into characters.
#include <cstdint>
#include <string>
#include <string_view>

// The character starting at text[at] (at < text.size()): its code point; at moves past it.
// valid, when given, tells whether it was a well-formed sequence.
uint32_t ofUTF8Next(std::string_view text, size_t& at, bool* valid = nullptr);
// Whether every byte belongs to a well-formed sequence.
bool ofUTF8IsValid(const std::string& text);
// The number of characters.
size_t ofUTF8Length(const std::string& text);
// count characters from character start (fewer at the end; none past it).
std::string ofUTF8Substring(const std::string& text, size_t start, size_t count);
// Appends the UTF-8 form of a code point (nothing for a surrogate or one above U+10FFFF).
void ofUTF8Append(std::string& text, uint32_t codePoint);
// Removes the last character, if any.
void ofUTF8PopBack(std::string& text);
