/*
 * Decodes and encodes UTF-8 in which any byte outside a well-formed sequence is a character of its
 * own, with the byte's value as its code point. ofUTF8Next is the one decoder that every other
 * function steps through, so all of them agree on where characters begin. Substring and PopBack
 * walk from the start of the text each time, so their cost grows with the text's length.
 */
#include "ofUtf8.h"

namespace {
bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
}  // namespace

uint32_t ofUTF8Next(std::string_view text, size_t& at, bool* valid) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  int length = 0;
  uint32_t code = 0, lowest = 0;
  if (lead < 0x80) {
    length = 1;
    code = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    code = lead & 0x1F;
    lowest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    code = lead & 0x0F;
    lowest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    code = lead & 0x07;
    lowest = 0x10000;
  }
  // A stray continuation byte or a lead of 0xF8 and above leaves length 0 and fails here. A
  // sequence cut off by the end of the text also fails.
  bool ok = length > 0 && at + length <= text.size();
  for (int k = 1; ok && k < length; k++) {
    const unsigned char c = static_cast<unsigned char>(text[at + k]);
    ok = continuation(c);
    code = (code << 6) | (c & 0x3F);
  }
  // Rejects overlong forms: 0xC0 0x80 decodes to 0, below the 0x80 lowest, so the 0xC0 byte comes
  // back alone as code point 0xC0.
  ok = ok && code >= lowest && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
  if (valid != nullptr) *valid = ok;
  if (!ok) {
    // Moving one byte lets each following byte be decoded on its own; "\xE2\x82" at the end gives
    // two characters, 0xE2 and 0x82.
    at += 1;
    return lead;
  }
  at += static_cast<size_t>(length);
  return code;
}

bool ofUTF8IsValid(const std::string& text) {
  bool valid = true;
  for (size_t at = 0; at < text.size() && valid;) ofUTF8Next(text, at, &valid);
  return valid;
}

size_t ofUTF8Length(const std::string& text) {
  size_t count = 0;
  for (size_t at = 0; at < text.size(); count++) ofUTF8Next(text, at);
  return count;
}

std::string ofUTF8Substring(const std::string& text, size_t start, size_t count) {
  size_t at = 0;
  for (size_t k = 0; k < start && at < text.size(); k++) ofUTF8Next(text, at);
  const size_t begin = at;
  for (size_t k = 0; k < count && at < text.size(); k++) ofUTF8Next(text, at);
  return text.substr(begin, at - begin);
}

void ofUTF8Append(std::string& text, uint32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | (code >> 6));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // A surrogate appends nothing, matching the decoder, which never yields one.
    if (code >= 0xD800 && code <= 0xDFFF) return;
    text += static_cast<char>(0xE0 | (code >> 12));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code <= 0x10FFFF) {
    text += static_cast<char>(0xF0 | (code >> 18));
    text += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

void ofUTF8PopBack(std::string& text) {
  size_t last = 0;
  for (size_t at = 0; at < text.size();) {
    last = at;
    ofUTF8Next(text, at);
  }
  // On empty text last stays 0 and erase(0) leaves it empty.
  text.erase(last);
}
