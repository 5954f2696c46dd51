#pragma once
// TrueType text over FreeType: glyphs 32..255 (Latin-1) packed into one texture. Text is
// UTF-8; a character the font has no glyph for (any beyond U+00FF) draws as "?", and a
// byte that is not part of a UTF-8 sequence draws as its Latin-1 character.
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include "ofTypes.h"

class ofTrueTypeFont {
public:
  ofTrueTypeFont();
  ~ofTrueTypeFont();
  ofTrueTypeFont(const ofTrueTypeFont&) = delete;
  ofTrueTypeFont& operator=(const ofTrueTypeFont&) = delete;

  static void setGlobalDpi(int dpi);

  // Path relative to the data folder unless absolute; dpi 0 uses the global dpi.
  // A missing or unreadable file falls back on the system font fontconfig matches to
  // the file's name; when none loads the font stays empty and draws nothing.
  bool load(const std::string& path, int size, bool antialiased = true, bool fullCharacterSet = true,
            bool makeContours = false, float simplifyAmt = 0.3f, int dpi = 0);
  bool isLoaded() const;
  float getLineHeight() const;

  // Baseline at y; each "\n" starts a new line. Transparent parts of glyphs are never
  // written, whatever the blending state. Only the glyphs that show in the target are
  // laid out and drawn, so a text costs what shows of it, however long it is.
  void drawString(const std::string& text, float x, float y) const;
  // The pieces drawn as the one text they make, without making it; a character may not
  // span two pieces.
  void drawStrings(std::initializer_list<std::string_view> pieces, float x, float y) const;
  ofRectangle getStringBoundingBox(const std::string& text, float x, float y, bool vflip = true) const;

private:
  struct Face;
  std::unique_ptr<Face> face_;
};
