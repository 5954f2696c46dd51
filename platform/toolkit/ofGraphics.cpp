/*
 * Free drawing functions: colour, translation and blend calls only change the shared
 * ofGraphicsState, while shapes and text become triangles queued through ofRenderer, which applies
 * the current colour and translation to each vertex as it is queued. Clearing reaches GL only once
 * the renderer is ready.
 */
#include "ofGraphics.h"
#include <cmath>
#include <vector>
#include "ofBitmapFont.h"
#include "ofGraphicsState.h"
#include "ofRenderer.h"
#include "ofTextLayout.h"

// Takes 0xRRGGBB: 0x336699 gives r 51, g 102, b 153; bits above the low 24 are ignored.
void ofSetHexColor(int hex) { ofGraphicsState::setColor((hex >> 16) & 0xFF, (hex >> 8) & 0xFF, hex & 0xFF, 255); }

void ofSetColor(int r, int g, int b, int a) { ofGraphicsState::setColor(r, g, b, a); }

void ofPushMatrix() { ofGraphicsState::pushMatrix(); }
void ofPopMatrix() { ofGraphicsState::popMatrix(); }

// z is ignored; offsets add to the current translation, so ofTranslate(10, 0) twice leaves x at 20
// until ofPopMatrix or the next frame.
void ofTranslate(float x, float y, float) {
  const ofGraphicsState::Translation& t = ofGraphicsState::translation();
  ofGraphicsState::setTranslation(t.x + x, t.y + y);
}

void ofDrawRectangle(float x, float y, float w, float h) {
  ofRenderer::fillRectangle(x, y, w, h);
}

void ofDrawRectangle(const ofRectangle& r) { ofDrawRectangle(r.x, r.y, r.width, r.height); }

void ofDrawCircle(float x, float y, float radius) {
  constexpr int kSegments = 48;
  // A fan: the centre, then 49 rim points from angle 0 to a full turn, the last equal to the first
  // so the fan closes; 100 floats in all.
  float v[(kSegments + 2) * 2];
  v[0] = x;
  v[1] = y;
  for (int i = 0; i <= kSegments; i++) {
    float a = 2.f * static_cast<float>(M_PI) * i / kSegments;
    v[2 + i * 2] = x + radius * std::cos(a);
    v[3 + i * 2] = y + radius * std::sin(a);
  }
  ofRenderer::drawTriangles(v, kSegments + 2, GL_TRIANGLE_FAN);
}

void ofEnableAlphaBlending() { ofGraphicsState::setBlendMode(OF_BLENDMODE_ALPHA); }
void ofDisableAlphaBlending() { ofGraphicsState::setBlendMode(OF_BLENDMODE_DISABLED); }
void ofEnableBlendMode(ofBlendMode mode) { ofGraphicsState::setBlendMode(mode); }
void ofDisableBlendMode() { ofGraphicsState::setBlendMode(OF_BLENDMODE_DISABLED); }

void ofBackground(int r, int g, int b, int a) {
  ofGraphicsState::setBackground(r, g, b, a);
  // Before the renderer is ready only the stored colour changes, which beginFrame clears with.
  if (ofRenderer::isReady()) ofRenderer::clear(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
}

void ofClear(int r, int g, int b, int a) {
  if (ofRenderer::isReady()) ofRenderer::clear(r / 255.f, g / 255.f, b / 255.f, a / 255.f);
}

void ofDrawBitmapString(const std::string& text, float x, float y) {
  // Each set bit of a glyph row is one pixel square; the squares of a string are drawn
  // as one batch, those of glyphs that show only.
  static std::vector<float> v;
  // Static to keep its capacity across calls; cleared because it still holds the previous string's
  // squares.
  v.clear();
  const ofTextLayout::Area area = ofTextLayout::visibleArea();
  const ofTextLayout::Reach reach{0, OF_BITMAP_GLYPH_ASCENT, OF_BITMAP_GLYPH_HEIGHT - OF_BITMAP_GLYPH_ASCENT};
  const auto next = [](std::string_view piece, size_t& at) { return static_cast<unsigned char>(piece[at++]); };
  const auto place = [&](uint32_t c, float& penX, float baseline) {
    const float left = penX, top = baseline - OF_BITMAP_GLYPH_ASCENT;
    penX += OF_BITMAP_GLYPH_WIDTH;
    // The pen advances even for a culled glyph, so the glyphs after it keep their places.
    if (left + OF_BITMAP_GLYPH_WIDTH <= area.x0 || left >= area.x1 || top + OF_BITMAP_GLYPH_HEIGHT <= area.y0 ||
        top >= area.y1)
      return;
    const unsigned char* rows = ofBitmapFontGlyph(static_cast<unsigned char>(c));
    for (int row = 0; row < OF_BITMAP_GLYPH_HEIGHT; row++) {
      for (int col = 0; col < OF_BITMAP_GLYPH_WIDTH; col++) {
        // Bit 0x80 is the leftmost column: a row byte 0xC0 lights columns 0 and 1.
        if (!(rows[row] & (0x80 >> col))) continue;
        const float px = left + col, py = top + row;
        const float quad[] = {px, py, px + 1, py, px, py + 1, px + 1, py, px + 1, py + 1, px, py + 1};
        v.insert(v.end(), quad, quad + 12);
      }
    }
  };
  // Flooring x and y puts every square on whole coordinates.
  ofTextLayout::walk({text}, std::floor(x), std::floor(y), OF_BITMAP_GLYPH_HEIGHT, reach, area, next, place);
  // Six vertices per square; with nothing visible the count is 0 and drawTriangles draws nothing.
  ofRenderer::drawTriangles(v.data(), static_cast<int>(v.size() / 2), GL_TRIANGLES);
}
