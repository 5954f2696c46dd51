/*
 * Draws the interface text with two sizes of one font, loaded by loadFonts before any drawing.
 * texte, texteFilled and the H calls take the text's top and add kBaselineOffset; drawString and s
 * take the baseline.
 */
#include "ttf.h"

namespace {
// texte-style calls put the baseline this far below the given y, for both sizes.
constexpr int kBaselineOffset = 8;
}

void c_ttf::loadFonts() {
  // Set before loading so that 9 and 18 are pixel sizes; the last load argument, 0, takes this
  // global value.
  ofTrueTypeFont::setGlobalDpi(72);
  fonts[0].load("ui/volter", 9, false, true, false, 0.3f, 0);
  fonts[1].load("ui/volter", 18, false, true, false, 0.3f, 0);
}

void c_ttf::texte(const char* text, int x, int y, int color, int font) {
  ofSetHexColor(color);
  fonts[font].drawString(std::string(text), x, y + kBaselineOffset);
}

void c_ttf::drawString(const std::string& text, int x, int y, int color, int font) {
  ofSetHexColor(color);
  fonts[font].drawString(text, x, y);
}

void c_ttf::s(const std::string& text, int x, int y, int font) { fonts[font].drawString(text, x, y); }

void c_ttf::s(std::initializer_list<std::string_view> pieces, int x, int y, int font) {
  fonts[font].drawStrings(pieces, x, y);
}

void c_ttf::texteFilled(const std::string& text, int x, int y, int color, int font, int boxColor) {
  // The box is 4 pixels wider than the text and starts 2 pixels to its left: a 50-pixel text gets
  // a box from x-2 to x+52, always 13 high.
  int w = static_cast<int>(fonts[font].getStringBoundingBox(text, 0, 0, true).width + 4);
  ofSetHexColor(boxColor);
  ofDrawRectangle(x - 2, y - 2, w, 13);
  ofSetHexColor(color);
  fonts[font].drawString(text, x, y + kBaselineOffset);
}

void c_ttf::drawTextH(const char* text, int x, int y, int color, int font) { texte(text, x, y, color, font); }

void c_ttf::drawIntH(int value, int x, int y, int color, int font) {
  texte(ofToString(value).c_str(), x, y, color, font);
}
