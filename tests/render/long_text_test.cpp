// Text of any length costs what shows of it: a megabyte of text, in each font, leaves in
// the draw queue only the glyphs that show in the target, and draws the pixels its short
// prefix draws.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include "ofBitmapFont.h"
#include "ofDrawQueue.h"
#include "ofMain.h"
#include "ofTestDriver.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

class LongText : public ::testing::Test {
protected:
  void SetUp() override {
    ofSetLogLevel(OF_LOG_SILENT);
    ofBackground(0, 0, 0, 255);
  }
  ofTestDriver driver{nullptr};
};

// About a megabyte: the line repeated, each followed by a line feed when `lines`.
std::string megabyte(const std::string& line, bool lines) {
  std::string text;
  while (text.size() < (1u << 20)) {
    text += line;
    if (lines) text += '\n';
  }
  return text;
}

// The queued vertices of one kind, as the renderer will send them.
std::vector<ofDrawQueue::Vertex> queued(ofDrawQueue::Kind kind) {
  std::vector<ofDrawQueue::Vertex> all, batch;
  for (const ofDrawQueue::Batch& b : ofDrawQueue::plan()) {
    if (b.kind != kind) continue;
    ofDrawQueue::verticesOf(b, batch);
    all.insert(all.end(), batch.begin(), batch.end());
  }
  return all;
}

// Glyph quads (six vertices each) that lie wholly outside the target of that size.
int quadsOutside(const std::vector<ofDrawQueue::Vertex>& v, float width, float height) {
  int outside = 0;
  for (size_t q = 0; q + 6 <= v.size(); q += 6) {
    float x0 = v[q].x, y0 = v[q].y, x1 = x0, y1 = y0;
    for (size_t k = q; k < q + 6; k++) {
      x0 = std::min(x0, v[k].x), x1 = std::max(x1, v[k].x);
      y0 = std::min(y0, v[k].y), y1 = std::max(y1, v[k].y);
    }
    if (x1 <= 0 || y1 <= 0 || x0 >= width || y0 >= height) outside++;
  }
  return outside;
}

size_t whitePixels(const std::vector<uint8_t>& rgba) {
  size_t white = 0;
  for (size_t i = 0; i + 4 <= rgba.size(); i += 4) white += rgba[i] == 255 && rgba[i + 1] == 255 && rgba[i + 2] == 255;
  return white;
}

// The lit pixels of the bitmap font's glyphs of one line whose cells show in the window.
int bitmapPixelsShowing(const std::string& line, float x) {
  int lit = 0;
  for (size_t i = 0; i < line.size(); i++) {
    const float left = x + OF_BITMAP_GLYPH_WIDTH * static_cast<float>(i);
    if (left + OF_BITMAP_GLYPH_WIDTH <= 0 || left >= kWidth) continue;
    const unsigned char* rows = ofBitmapFontGlyph(static_cast<unsigned char>(line[i]));
    for (int r = 0; r < OF_BITMAP_GLYPH_HEIGHT; r++) lit += __builtin_popcount(rows[r]);
  }
  return lit;
}

TEST_F(LongText, AMegabyteOfTextQueuesOnlyTheGlyphsThatShowAndDrawsAsItsPrefix) {
  const std::string fontFile = std::string(CORVANEL_SOURCE_DIR) + "/data/ui/volter";
  ofTrueTypeFont small, large;
  ASSERT_TRUE(small.load(fontFile, 9, false, true, false, 0.3f, 72));
  ASSERT_TRUE(large.load(fontFile, 18, false, true, false, 0.3f, 72));
  // Wider than the window in every font, with characters beyond ASCII.
  const std::string line = "Caf\u00e9 \u00e0 Z\u00fcrich, the playlist of 1000 clips ~ " + std::string(300, 'W');
  const std::string oneLine = megabyte(line, false), manyLines = megabyte(line, true);

  struct Font {
    const char* name;
    std::function<void(const std::string&, float, float)> draw;
    ofDrawQueue::Kind kind;
  } fonts[] = {
      {"9 px", [&](const std::string& t, float x, float y) { small.drawString(t, x, y); }, ofDrawQueue::kGlyphs},
      {"18 px", [&](const std::string& t, float x, float y) { large.drawString(t, x, y); }, ofDrawQueue::kGlyphs},
      {"bitmap", [](const std::string& t, float x, float y) { ofDrawBitmapString(t, x, y); }, ofDrawQueue::kFill},
  };
  struct Case {
    const char* what;
    const std::string& text;
    float x, y, translateX, translateY;
    size_t prefix;  // bytes of the text that reach past every edge of the window
  } cases[] = {
      {"at the left edge", oneLine, 0, 100, 0, 0, 2 * line.size()},
      {"at x 1270", oneLine, 1270, 100, 0, 0, line.size()},
      {"starting far left of the window", oneLine, 0, 300, -20000, 0, 40 * line.size()},
      // Lines above the window are passed over, those below never looked at.
      {"lines from far above the window", manyLines, 5, -3000, 0, 0, 400 * (line.size() + 1)},
      {"lines moved down to the bottom", manyLines, 0, 0, 100, 700, 4 * (line.size() + 1)},
  };
  for (const Font& f : fonts) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(f.name) + ", " + c.what);
      ASSERT_LT(c.prefix, c.text.size() / 4);
      auto frame = [&](const std::string& text, std::vector<ofDrawQueue::Vertex>* queue) {
        driver.beginFrame();
        ofDisableBlendMode();
        ofSetHexColor(0xFFFFFF);
        ofPushMatrix();
        ofTranslate(c.translateX, c.translateY);
        f.draw(text, c.x, c.y);
        ofPopMatrix();
        if (queue) *queue = queued(f.kind);
        driver.captureFrame();
        return driver.pixels();
      };
      std::vector<ofDrawQueue::Vertex> whole, start;
      const std::vector<uint8_t> drawn = frame(c.text, &whole);
      const std::vector<uint8_t> expected = frame(c.text.substr(0, c.prefix), &start);
      EXPECT_EQ(drawn, expected);
      EXPECT_GT(whitePixels(expected), 5u) << "the text shows";
      EXPECT_EQ(whole.size(), start.size());
      if (f.kind == ofDrawQueue::kGlyphs) {
        EXPECT_EQ(quadsOutside(whole, kWidth, kHeight), 0);
        EXPECT_LT(whole.size() / 6, 20000u) << "far fewer quads than the text's characters";
      } else if (c.translateX == 0 && c.translateY == 0 && c.y > 0) {
        // One line: the pixel squares of the glyphs whose cells show, and no more.
        EXPECT_LE(whole.size() / 6, static_cast<size_t>(bitmapPixelsShowing(line + line, c.x + c.translateX)));
      }
    }
  }
}

// In a frame buffer smaller than the window, the buffer's edges bound what is laid out.
TEST_F(LongText, InAFrameBufferOnlyWhatShowsInItIsQueued) {
  ofTrueTypeFont font;
  ASSERT_TRUE(font.load(std::string(CORVANEL_SOURCE_DIR) + "/data/ui/volter", 9, false, true, false, 0.3f, 72));
  const std::string line = std::string(100, 'M') + " lines of a long name";
  const std::string text = megabyte(line, true);
  ofFbo fbo;
  fbo.allocate(300, 200, GL_RGBA, 0);
  auto frame = [&](const std::string& t, std::vector<ofDrawQueue::Vertex>* queue) {
    driver.beginFrame();
    ofDisableBlendMode();
    fbo.begin(true);
    ofClear(0, 0, 0, 255);
    ofSetHexColor(0xFFFFFF);
    ofPushMatrix();
    ofTranslate(-50, 0);
    font.drawString(t, 0, 20);
    ofPopMatrix();
    *queue = queued(ofDrawQueue::kGlyphs);
    fbo.end();
    ofSetHexColor(0xFFFFFF);
    fbo.draw(0, 0);
    driver.captureFrame();
    return driver.pixels();
  };
  std::vector<ofDrawQueue::Vertex> whole, start;
  const std::vector<uint8_t> drawn = frame(text, &whole);
  const std::vector<uint8_t> expected = frame(text.substr(0, 30 * (line.size() + 1)), &start);
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(quadsOutside(whole, 300, 200), 0);
  EXPECT_GT(whitePixels(expected), 20u);
  EXPECT_EQ(whole.size(), start.size());
}

}  // namespace
