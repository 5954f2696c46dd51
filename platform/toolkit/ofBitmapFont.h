#pragma once
// The built-in monospaced bitmap font behind ofDrawBitmapString: 8 x 13 cells for the
// printable ASCII codes 32..126. A glyph is 13 bytes, one per row from the top; bit 7
// is the leftmost column. Rows 0..9 lie above the baseline and rows 10..12 below it;
// capitals and digits fill rows 3..9, descenders reach into rows 10..12.

constexpr int OF_BITMAP_GLYPH_WIDTH = 8;
constexpr int OF_BITMAP_GLYPH_HEIGHT = 13;
constexpr int OF_BITMAP_GLYPH_ASCENT = 10;

// The 13 rows of the glyph for `code`; codes outside 32..126 give a blank glyph.
// The pointer stays valid for the whole run of the program.
const unsigned char* ofBitmapFontGlyph(unsigned char code);
