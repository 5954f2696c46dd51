#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include "ofMain.h"

// Every text of the interface: one font file at 9 px (index 0) and 18 px (index 1).
class c_ttf {
public:
  void loadFonts();
  // Baseline 8 pixels below y.
  void texte(const char* text, int x, int y, int color, int font);
  // Baseline at y.
  void drawString(const std::string& text, int x, int y, int color, int font);
  // Baseline at y, in the colour the caller set.
  void s(const std::string& text, int x, int y, int font);
  // The pieces as the one text they make, without making it (a name of any length
  // followed by more costs what shows of them).
  void s(std::initializer_list<std::string_view> pieces, int x, int y, int font);
  // A box of boxColor behind the text, baseline 8 pixels below y.
  void texteFilled(const std::string& text, int x, int y, int color, int font, int boxColor);
  void drawTextH(const char* text, int x, int y, int color, int font);
  void drawIntH(int value, int x, int y, int color, int font);

  ofTrueTypeFont fonts[2];
};
