// UTF-8 text helpers of the toolkit: characters are well-formed sequences, any other byte
// is a Latin-1 character of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ofUtf8.h"

namespace {

TEST(Utf8, SplitsTextIntoCharacters) {
  struct Case {
    std::string text;
    std::vector<uint32_t> codes;
    bool valid;
  } cases[] = {
      {"", {}, true},
      {"ab", {'a', 'b'}, true},
      {"\u00e9t\u00e9", {0xE9, 't', 0xE9}, true},
      {"\u266b\U0001F3B5", {0x266B, 0x1F3B5}, true},
      {"caf\xe9", {'c', 'a', 'f', 0xE9}, false},          // a Latin-1 byte
      {"\xc3", {0xC3}, false},                            // a sequence cut short
      {"\xc3" "a", {0xC3, 'a'}, false},
      {"\xc0\xaf", {0xC0, 0xAF}, false},                  // overlong
      {"\xed\xa0\x80", {0xED, 0xA0, 0x80}, false},        // a surrogate
      {"\xf4\x90\x80\x80", {0xF4, 0x90, 0x80, 0x80}, false},  // beyond U+10FFFF
      {"\x80z", {0x80, 'z'}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<uint32_t> codes;
    for (size_t at = 0; at < c.text.size();) codes.push_back(ofUTF8Next(c.text, at));
    EXPECT_EQ(codes, c.codes);
    EXPECT_EQ(ofUTF8Length(c.text), c.codes.size());
    EXPECT_EQ(ofUTF8IsValid(c.text), c.valid);
    // Appending the characters back gives valid text of the same length.
    std::string rebuilt;
    for (uint32_t code : codes) ofUTF8Append(rebuilt, code);
    EXPECT_TRUE(ofUTF8IsValid(rebuilt));
    EXPECT_EQ(ofUTF8Length(rebuilt), c.codes.size());
    if (c.valid) {
      EXPECT_EQ(rebuilt, c.text);
    }
  }
}

TEST(Utf8, SubstringsAndRemovalNeverSplitACharacter) {
  const std::string text = "\u00e9a\u266bb\U0001F3B5";  // 5 characters in 11 bytes
  struct Case {
    size_t start, count;
    std::string result;
  } cases[] = {
      {0, 1, "\u00e9"}, {0, 3, "\u00e9a\u266b"}, {2, 2, "\u266bb"}, {4, 9, "\U0001F3B5"},
      {5, 1, ""},       {9, 1, ""},              {1, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ofUTF8Substring(text, c.start, c.count), c.result) << c.start << "+" << c.count;

  std::string shrinking = text;
  const std::vector<std::string> steps = {"\u00e9a\u266bb", "\u00e9a\u266b", "\u00e9a", "\u00e9", "", ""};
  for (const std::string& step : steps) {
    ofUTF8PopBack(shrinking);
    EXPECT_EQ(shrinking, step);
  }
  std::string latin = "ab\xe9";
  ofUTF8PopBack(latin);
  EXPECT_EQ(latin, "ab");
  std::string cut = "a\xe2\x99";  // a cut sequence: two characters of one byte each
  ofUTF8PopBack(cut);
  EXPECT_EQ(cut, "a\xe2");
}

TEST(Utf8, AppendWritesTheShortestForm) {
  struct Case {
    uint32_t code;
    std::string bytes;
  } cases[] = {{'A', "A"},           {0x09, "\t"},         {0xE9, "\xc3\xa9"},   {0xFF, "\xc3\xbf"},
               {0x7FF, "\xdf\xbf"},  {0x800, "\xe0\xa0\x80"}, {0xFFFF, "\xef\xbf\xbf"},
               {0x10000, "\xf0\x90\x80\x80"}, {0x10FFFF, "\xf4\x8f\xbf\xbf"}, {0xD800, ""}, {0x110000, ""}};
  for (const Case& c : cases) {
    std::string out = "x";
    ofUTF8Append(out, c.code);
    EXPECT_EQ(out, "x" + c.bytes) << c.code;
  }
}

}  // namespace
