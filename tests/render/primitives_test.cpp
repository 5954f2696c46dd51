// The renderer's output read back from the window: colours, blend arithmetic, frame
// buffers, textures and the bitmap font.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>
#include "ofBitmapFont.h"
#include "ofMain.h"
#include "ofTestDriver.h"
#include "text_mask.h"

namespace {
class Render : public ::testing::Test {
protected:
  void SetUp() override {
    ofSetLogLevel(OF_LOG_SILENT);
    ofBackground(0, 0, 0, 255);
    driver.beginFrame();
    ofDisableBlendMode();
    ofSetHexColor(0xFFFFFF);
  }
  ofTestDriver driver{nullptr};
};

int channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

void expectNear(uint32_t actual, int r, int g, int b, const char* what) {
  EXPECT_LE(std::abs(channel(actual, 16) - r), 1) << what;
  EXPECT_LE(std::abs(channel(actual, 8) - g), 1) << what;
  EXPECT_LE(std::abs(channel(actual, 0) - b), 1) << what;
}
}  // namespace

TEST_F(Render, RectanglesCoverExactlyTheirPixelsUnderTheTranslation) {
  ofPushMatrix();
  ofTranslate(100, 50);
  ofSetHexColor(0x123456);
  ofDrawRectangle(10, 20, 30, 1);  // a one pixel high line
  ofPopMatrix();
  ofDrawRectangle(0, 0, 0, 10);    // zero width draws nothing
  driver.captureFrame();
  EXPECT_EQ(driver.rgb(110, 70), 0x123456u);
  EXPECT_EQ(driver.rgb(139, 70), 0x123456u);
  EXPECT_EQ(driver.rgb(140, 70), 0x000000u);
  EXPECT_EQ(driver.rgb(109, 70), 0x000000u);
  EXPECT_EQ(driver.rgb(110, 69), 0x000000u);
  EXPECT_EQ(driver.rgb(110, 71), 0x000000u);
  EXPECT_EQ(driver.rgb(0, 5), 0x000000u);
}

TEST_F(Render, BlendModesFollowTheirFormulas) {
  // Target (100, 150, 200); source (200, 100, 50) with alpha 128 (a = 0.502).
  const double a = 128 / 255.0;
  const int D[3] = {100, 150, 200}, S[3] = {200, 100, 50};
  auto clamp = [](double v) { return static_cast<int>(std::lround(std::min(255.0, std::max(0.0, v)))); };
  struct Case {
    ofBlendMode mode;
    const char* name;
    double (*f)(double s, double d, double a);
  } cases[] = {
      {OF_BLENDMODE_DISABLED, "disabled", [](double s, double, double) { return s; }},
      {OF_BLENDMODE_ALPHA, "alpha", [](double s, double d, double a) { return s * a + d * (1 - a); }},
      {OF_BLENDMODE_ADD, "add", [](double s, double d, double a) { return s * a + d; }},
      {OF_BLENDMODE_SUBTRACT, "subtract", [](double s, double d, double a) { return d - s * a; }},
      {OF_BLENDMODE_MULTIPLY, "multiply", [](double s, double d, double a) { return s * d / 255 + d * (1 - a); }},
      {OF_BLENDMODE_SCREEN, "screen", [](double s, double d, double) { return s * (1 - d / 255) + d; }},
  };
  for (size_t i = 0; i < std::size(cases); i++) {
    const float x = 20.f * i;
    ofDisableBlendMode();
    ofSetColor(D[0], D[1], D[2], 255);
    ofDrawRectangle(x, 0, 10, 10);
    ofEnableBlendMode(cases[i].mode);
    ofSetColor(S[0], S[1], S[2], 128);
    ofDrawRectangle(x, 0, 10, 10);
  }
  ofDisableBlendMode();
  driver.captureFrame();
  for (size_t i = 0; i < std::size(cases); i++) {
    int e[3];
    for (int c = 0; c < 3; c++) e[c] = clamp(cases[i].f(S[c], D[c], a));
    expectNear(driver.rgb(20 * i + 5, 5), e[0], e[1], e[2], cases[i].name);
  }
}

TEST_F(Render, FrameBufferKeepsItsContentAndDrawsUpright) {
  ofFbo fbo;
  fbo.allocate(1024, 256, GL_RGBA, 0);
  ASSERT_TRUE(fbo.isAllocated());
  fbo.begin(true);
  ofEnableAlphaBlending();
  ofClear(255, 0, 0, 0);
  ofDisableAlphaBlending();
  ofPushMatrix();
  ofTranslate(5, 10);
  ofSetHexColor(0x00FF00);
  ofDrawRectangle(5, 10, 30, 40);  // buffer (10, 20) to (40, 60)
  ofPopMatrix();
  fbo.end();

  ofSetHexColor(0x0000FF);
  ofDrawRectangle(0, 0, 1280, 720);  // the screen target is back
  ofEnableAlphaBlending();
  ofSetHexColor(0xFFFFFF);
  fbo.draw(44, 100);
  ofDisableAlphaBlending();
  driver.captureFrame();
  EXPECT_EQ(driver.rgb(54, 120), 0x00FF00u);
  EXPECT_EQ(driver.rgb(83, 159), 0x00FF00u);
  EXPECT_EQ(driver.rgb(54, 119), 0x0000FFu);  // transparent red lets the blue through
  EXPECT_EQ(driver.rgb(54, 160), 0x0000FFu);
  EXPECT_EQ(driver.rgb(84, 120), 0x0000FFu);
  EXPECT_EQ(driver.rgb(20, 120), 0x0000FFu);  // outside the buffer
}

// The buffer keeps the alpha drawn into it, and its draw honours the blending state:
// half-transparent green (alpha 128, written as is with blending off) over blue.
TEST_F(Render, FrameBufferKeepsItsAlphaAndDrawsItBlendedOnlyWhenBlendingIsOn) {
  ofFbo fbo;
  fbo.allocate(64, 16, GL_RGBA, 0);
  fbo.begin(true);
  ofClear(0, 0, 0, 0);
  ofDisableAlphaBlending();
  ofSetColor(0, 255, 0, 128);
  ofDrawRectangle(0, 0, 64, 16);
  fbo.end();
  struct Case {
    bool blending;
    int x;
    int r, g, b;
  } cases[] = {
      {true, 0, 0, 128, 127},   // 255 * 128/255 over 255 * (1 - 128/255)
      {false, 100, 0, 255, 0},  // copied, alpha and all
  };
  for (const Case& c : cases) {
    ofDisableAlphaBlending();
    ofSetHexColor(0x0000FF);
    ofDrawRectangle(c.x, 200, 64, 16);
    if (c.blending) ofEnableAlphaBlending();
    ofSetHexColor(0xFFFFFF);
    fbo.draw(c.x, 200);
    ofDisableAlphaBlending();
  }
  driver.captureFrame();
  for (const Case& c : cases) expectNear(driver.rgb(c.x + 30, 208), c.r, c.g, c.b, c.blending ? "blended" : "copied");
  EXPECT_EQ(driver.alpha(100 + 30, 208), 128) << "the copy carries the buffer's alpha";
}

// Whatever the frame before left set, a frame starts drawing in white, with alpha
// blending and untranslated.
TEST_F(Render, AFrameStartsFromTheSameStateWhateverTheFrameBeforeLeft) {
  ofSetColor(255, 0, 0, 60);
  ofDisableAlphaBlending();
  ofTranslate(300, 300);
  ofPushMatrix();
  ofTranslate(10, 10);
  driver.beginFrame();
  ofDrawRectangle(0, 0, 10, 10);
  ofSetColor(0, 0, 255, 128);
  ofDrawRectangle(20, 0, 10, 10);
  driver.captureFrame();
  EXPECT_EQ(driver.rgb(5, 5), 0xFFFFFFu) << "white, untranslated";
  expectNear(driver.rgb(25, 5), 0, 0, 128, "blended over the black background");
}

// Each guard puts back, when it goes, the state that was in force when it was made.
TEST_F(Render, ScopedStateGuardsPutBackWhatWasSetBeforeThem) {
  ofFbo fbo;
  fbo.allocate(16, 16, GL_RGBA, 0);
  ofSetHexColor(0x102030);
  ofEnableAlphaBlending();
  ofTranslate(5, 0);
  {
    ofScopedColor red(0xFF0000);
    ofScopedBlendMode add(OF_BLENDMODE_ADD);
    ofScopedMatrix matrix;
    ofTranslate(100, 0);
    {
      ofScopedTarget target(fbo);
      ofScopedColor green(0, 255, 0, 255);
      ofDrawRectangle(0, 0, 16, 16);
    }
    ofDrawRectangle(0, 0, 10, 10);  // on the screen, red, at (105, 0)
    ofDrawRectangle(0, 0, 10, 10);  // added to itself: still red
  }
  ofDrawRectangle(0, 20, 10, 10);  // at (5, 20) in the first colour
  ofSetColor(0, 0, 255, 128);
  ofDrawRectangle(20, 20, 10, 10);  // blended again
  {
    ofScopedColor white(0xFFFFFF);
    fbo.draw(200, 0);
  }
  ofDrawRectangle(40, 20, 10, 10);  // the colour set last, not the guard's white
  driver.captureFrame();
  EXPECT_EQ(driver.rgb(107, 5), 0xFF0000u) << "the guarded colour on the screen under the guarded translation";
  EXPECT_EQ(driver.rgb(104, 5), 0x000000u);
  EXPECT_EQ(driver.rgb(210, 5), 0x00FF00u) << "what the target guard sent to the frame buffer";
  EXPECT_EQ(driver.rgb(7, 25), 0x102030u) << "the colour and translation from before";
  EXPECT_EQ(driver.rgb(4, 25), 0x000000u);
  expectNear(driver.rgb(27, 25), 0, 0, 128, "alpha blending from before");
  expectNear(driver.rgb(47, 25), 0, 0, 128, "the colour set after the inner guard went");
}

TEST_F(Render, TextureReallocatesOnSizeOrFormatChangeAndKeepsItsFilter) {
  ofTexture texture;
  texture.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);  // before any allocation
  const unsigned char rgba[] = {255, 0, 0, 255, 0, 0, 255, 255};
  texture.loadData(rgba, 2, 1, GL_RGBA);
  EXPECT_EQ(texture.getWidth(), 2.f);
  texture.draw(0, 0, 200, 10);

  const unsigned char rgb[] = {0, 255, 0, 255, 255, 255, 0, 255, 0, 255, 255, 255};
  texture.loadData(rgb, 4, 1, GL_RGB);
  EXPECT_EQ(texture.getWidth(), 4.f);
  EXPECT_EQ(texture.getHeight(), 1.f);
  EXPECT_EQ(texture.getInternalFormat(), GL_RGB);
  texture.draw(0, 20, 200, 10);
  driver.captureFrame();

  EXPECT_EQ(driver.rgb(99, 5), 0xFF0000u);
  EXPECT_EQ(driver.rgb(100, 5), 0x0000FFu);
  EXPECT_EQ(driver.rgb(49, 25), 0x00FF00u);  // nearest filtering after the reallocation too
  EXPECT_EQ(driver.rgb(50, 25), 0xFFFFFFu);
  EXPECT_EQ(driver.rgb(150, 25), 0xFFFFFFu);

  texture.clear();
  EXPECT_FALSE(texture.isAllocated());
  driver.beginFrame();
  texture.draw(0, 0, 200, 10);  // draws nothing, does not fail
  driver.captureFrame();
  EXPECT_EQ(driver.rgb(50, 5), 0x000000u);
}

TEST_F(Render, TexturesAreTintedByTheCurrentColour) {
  ofTexture texture;
  const unsigned char white[] = {255, 255, 255, 255};
  texture.loadData(white, 1, 1, GL_RGBA);
  ofSetHexColor(0x804020);
  texture.draw(0, 0, 10, 10);
  driver.captureFrame();
  EXPECT_EQ(driver.rgb(5, 5), 0x804020u);
}

TEST_F(Render, BitmapStringDrawsItsGlyphsFromTheBaseline) {
  ofSetHexColor(0xFFFFFF);
  ofDrawBitmapString("8.", 100, 50);
  driver.captureFrame();
  const int top = 50 - OF_BITMAP_GLYPH_ASCENT;
  for (int i = 0; i < 2; i++) {
    const unsigned char* rows = ofBitmapFontGlyph("8."[i]);
    for (int y = 0; y < OF_BITMAP_GLYPH_HEIGHT; y++)
      for (int x = 0; x < OF_BITMAP_GLYPH_WIDTH; x++) {
        const bool lit = rows[y] & (0x80 >> x);
        ASSERT_EQ(driver.rgb(100 + 8 * i + x, top + y), lit ? 0xFFFFFFu : 0u) << i << ": " << x << "," << y;
      }
  }
}

TEST_F(Render, CirclesAreFilledAroundTheirCentre) {
  ofSetHexColor(0x33FF33);
  ofDrawCircle(200, 200, 6);
  driver.captureFrame();
  EXPECT_EQ(driver.rgb(200, 200), 0x33FF33u);
  EXPECT_EQ(driver.rgb(204, 200), 0x33FF33u);
  EXPECT_EQ(driver.rgb(207, 200), 0x000000u);
  EXPECT_EQ(driver.rgb(200, 192), 0x000000u);
}

// One frame that mixes every kind of draw, each overlapping the one before: fills that
// change colour, two textures, text, blend modes switched back and forth, a frame buffer
// drawn into between window draws and a texture replaced after it was drawn. Every draw
// must land on its own target, over what came before it, in the state set for it.
TEST_F(Render, InterleavedDrawsKeepTheirOrderStateAndTarget) {
  auto solid = [](ofTexture& t, unsigned char r, unsigned char g, unsigned char b) {
    const unsigned char texel[] = {r, g, b, 255};
    t.loadData(texel, 1, 1, GL_RGBA);
  };
  ofTexture red, blue, replaced;
  solid(red, 255, 0, 0);
  solid(blue, 0, 0, 255);
  solid(replaced, 255, 0, 0);
  const std::string fontFile = std::string(CORVANEL_SOURCE_DIR) + "/data/ui/volter";
  ofTrueTypeFont font, small;
  ASSERT_TRUE(font.load(fontFile, 18, false, true, false, 0.3f, 72));
  ASSERT_TRUE(small.load(fontFile, 9, false, true, false, 0.3f, 72));
  ofFbo fbo;
  fbo.allocate(64, 64, GL_RGBA, 0);
  ASSERT_TRUE(fbo.isAllocated());
  driver.beginFrame();

  // Two fills a colour apiece, side by side.
  ofSetHexColor(0x112233);
  ofDrawRectangle(10, 400, 20, 20);
  ofSetHexColor(0x445566);
  ofDrawRectangle(30, 400, 20, 20);

  // Large fills and textured quads stacked in turn.
  ofSetHexColor(0xFFFFFF);
  ofDrawRectangle(100, 100, 200, 100);
  red.draw(110, 100, 40, 20);
  ofSetHexColor(0x00FF00);
  ofDrawRectangle(140, 90, 200, 85);
  ofSetHexColor(0xFFFFFF);
  blue.draw(145, 100, 10, 20);
  red.draw(150, 105, 10, 5);

  // Text over a fill, a texture over part of the text, text over the texture.
  ofSetHexColor(0x808080);
  ofDrawRectangle(300, 250, 100, 40);
  ofSetHexColor(0xFFFF00);
  font.drawString("HH", 300, 280);
  ofSetHexColor(0xFFFFFF);
  red.draw(320, 250, 80, 40);
  ofSetHexColor(0x00FFFF);
  font.drawString("H", 340, 280);
  // Text of two fonts in turn.
  ofSetHexColor(0xFFFFFF);
  small.drawString("HH", 420, 280);
  font.drawString("H", 450, 280);
  small.drawString("H", 470, 280);

  // Blend modes: added over a fill, then an opaque fill with blending off; alpha blended
  // over black, then a half-transparent fill with blending off, written as it is.
  ofDisableBlendMode();
  ofSetColor(100, 150, 200, 255);
  ofDrawRectangle(500, 100, 20, 20);
  ofEnableBlendMode(OF_BLENDMODE_ADD);
  ofSetColor(100, 50, 20, 128);
  ofDrawRectangle(500, 100, 20, 20);
  ofDisableBlendMode();
  ofSetColor(10, 20, 30, 255);
  ofDrawRectangle(510, 100, 10, 20);
  ofEnableAlphaBlending();
  ofSetColor(255, 255, 255, 128);
  ofDrawRectangle(500, 130, 20, 20);
  ofDisableBlendMode();
  ofSetColor(0, 255, 0, 128);
  ofDrawRectangle(510, 130, 10, 20);

  // The frame buffer between window draws at the same coordinates.
  ofSetHexColor(0xFF00FF);
  ofDrawRectangle(40, 40, 10, 10);
  fbo.begin(true);
  ofSetHexColor(0xFFFFFF);
  ofDrawRectangle(0, 0, 64, 64);  // cleared away next
  ofClear(0, 0, 0, 0);
  ofSetHexColor(0x00FFFF);
  ofDrawRectangle(5, 5, 10, 10);
  fbo.end();
  ofSetHexColor(0xFF8000);
  ofDrawRectangle(0, 40, 10, 10);
  ofSetHexColor(0xFFFFFF);
  fbo.draw(700, 100);

  // A texture drawn, replaced, drawn again.
  replaced.draw(900, 100, 20, 20);
  solid(replaced, 0, 255, 0);
  replaced.draw(930, 100, 20, 20);
  driver.captureFrame();

  EXPECT_EQ(driver.rgb(20, 410), 0x112233u);
  EXPECT_EQ(driver.rgb(40, 410), 0x445566u);

  const struct {
    int x, y;
    uint32_t rgb;
  } stacked[] = {{105, 110, 0xFFFFFF}, {120, 110, 0xFF0000}, {142, 110, 0x00FF00}, {147, 110, 0x0000FF},
                 {152, 102, 0x0000FF}, {152, 107, 0xFF0000}, {157, 107, 0xFF0000}, {157, 115, 0x00FF00},
                 {200, 95, 0x00FF00},  {200, 190, 0xFFFFFF}, {320, 120, 0x00FF00}, {350, 185, 0x000000}};
  for (const auto& s : stacked) EXPECT_EQ(driver.rgb(s.x, s.y), s.rgb) << s.x << "," << s.y;

  const auto first = interfaceTextPixels("HH", 18, 300, 280), last = interfaceTextPixels("H", 18, 340, 280);
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(last.empty());
  for (int y = 250; y < 290; y++)
    for (int x = 300; x < 400; x++) {
      const std::pair<int, int> at{x, y};
      uint32_t expected = x < 320 ? 0x808080u : 0xFF0000u;
      if (first.count(at) && x < 320) expected = 0xFFFF00u;
      if (last.count(at)) expected = 0x00FFFFu;
      ASSERT_EQ(driver.rgb(x, y), expected) << x << "," << y;
    }

  const auto smallText = interfaceTextPixels("HH", 9, 420, 280), bigText = interfaceTextPixels("H", 18, 450, 280),
             smallLast = interfaceTextPixels("H", 9, 470, 280);
  for (int y = 250; y < 290; y++)
    for (int x = 410; x < 490; x++) {
      const std::pair<int, int> at{x, y};
      const bool lit = smallText.count(at) || bigText.count(at) || smallLast.count(at);
      ASSERT_EQ(driver.rgb(x, y), lit ? 0xFFFFFFu : 0u) << x << "," << y;
    }

  expectNear(driver.rgb(505, 110), 150, 175, 210, "added");
  EXPECT_EQ(driver.rgb(515, 110), 0x0A141Eu) << "opaque after added";
  expectNear(driver.rgb(505, 140), 128, 128, 128, "alpha blended");
  EXPECT_EQ(driver.rgb(515, 140), 0x00FF00u) << "written as it is";
  EXPECT_EQ(driver.alpha(515, 140), 128);

  EXPECT_EQ(driver.rgb(45, 45), 0xFF00FFu) << "drawn before the buffer, on the window";
  EXPECT_EQ(driver.rgb(5, 45), 0xFF8000u) << "drawn after the buffer, on the window";
  EXPECT_EQ(driver.rgb(10, 10), 0x000000u) << "the buffer's draw stays off the window";
  EXPECT_EQ(driver.rgb(710, 110), 0x00FFFFu);
  EXPECT_EQ(driver.rgb(745, 145), 0x000000u) << "the window's draw stays off the buffer";
  EXPECT_EQ(driver.rgb(705, 145), 0x000000u);

  EXPECT_EQ(driver.rgb(910, 110), 0xFF0000u) << "drawn before the texture was replaced";
  EXPECT_EQ(driver.rgb(940, 110), 0x00FF00u);
}

// Fills and images of one-texel textures, drawn at an origin and checked pixel by pixel
// against painting them in order over the background: a pixel takes a draw when its
// centre lies in the draw's box (no edge falls on a centre here), opaque draws write
// their colour, blended ones mix with what is there.
struct PaintedDraw {
  float x, y, w, h;
  int r, g, b, a;
  bool blended;
  const ofTexture* image;  // a texture of one texel, tinted; or none for a fill
  int texel;               // that texel, 0xRRGGBB
};

void drawInOrder(const std::vector<PaintedDraw>& draws, int originX, int originY) {
  ofPushMatrix();
  ofTranslate(originX, originY);
  for (const PaintedDraw& d : draws) {
    if (d.blended)
      ofEnableAlphaBlending();
    else
      ofDisableBlendMode();
    ofSetColor(d.r, d.g, d.b, d.a);
    if (d.image)
      d.image->draw(d.x, d.y, d.w, d.h);
    else
      ofDrawRectangle(d.x, d.y, d.w, d.h);
  }
  ofPopMatrix();
  ofDisableBlendMode();
}

void expectPaintedInOrder(const ofTestDriver& driver, const std::vector<PaintedDraw>& draws, int originX, int originY,
                          int width, int height, int background) {
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) {
      double pixel[3];
      for (int c = 0; c < 3; c++) pixel[c] = (background >> (16 - 8 * c)) & 0xFF;
      bool blended = false;
      for (const PaintedDraw& d : draws) {
        const double cx = x + 0.5, cy = y + 0.5;
        if (cx < d.x || cx >= d.x + d.w || cy < d.y || cy >= d.y + d.h) continue;
        const int tint[3] = {d.r, d.g, d.b};
        const double a = d.blended ? d.a / 255.0 : 1.0;
        blended = blended || a < 1;
        for (int c = 0; c < 3; c++) {
          const double texel = d.image ? ((d.texel >> (16 - 8 * c)) & 0xFF) / 255.0 : 1.0;
          pixel[c] = tint[c] * texel * a + pixel[c] * (1 - a);
        }
      }
      const uint32_t actual = driver.rgb(originX + x, originY + y);
      for (int c = 0; c < 3; c++) {
        const int got = channel(actual, 16 - 8 * c), want = static_cast<int>(std::lround(pixel[c]));
        ASSERT_LE(std::abs(got - want), blended ? 1 : 0) << x << "," << y << " channel " << c;
      }
    }
}

void solidTexel(ofTexture& texture, int rgb) {
  const unsigned char texel[] = {static_cast<unsigned char>(rgb >> 16), static_cast<unsigned char>(rgb >> 8),
                                 static_cast<unsigned char>(rgb), 255};
  texture.loadData(texel, 1, 1, GL_RGBA);
}

// Opaque fills drawn later hide all or part of fills and images before them, translucent
// ones hide nothing, and draws of different kinds that overlap keep their order.
TEST_F(Render, LaterOpaqueFillsPaintOverWhatIsUnderThemAndNothingElse) {
  ofTexture white, red;
  solidTexel(white, 0xFFFFFF);
  solidTexel(red, 0xFF0000);
  driver.beginFrame();
  const std::vector<PaintedDraw> draws = {
      {10.25f, 5.75f, 50, 30, 0x20, 0x30, 0x40, 255, false, nullptr, 0},
      {30.25f, 15.25f, 40, 30, 0xFF, 0x80, 0x00, 128, true, nullptr, 0},
      {20.75f, 10.25f, 25, 30, 0x00, 0xC0, 0x00, 255, true, nullptr, 0},   // opaque with blending on
      {35.25f, 30.75f, 30, 20, 0x00, 0x00, 0xFF, 100, true, nullptr, 0},   // translucent over it
      {0.25f, 40.25f, 15, 10, 0xC0, 0xC0, 0xC0, 255, false, nullptr, 0},
      {0.1f, 38.2f, 20, 15, 0x40, 0x00, 0x40, 255, false, nullptr, 0},     // wholly over the one before
      {60.25f, 2.25f, 10, 10, 0x80, 0x80, 0x80, 255, true, &white, 0xFFFFFF},
      {58.75f, 0.25f, 15, 6, 0x10, 0x10, 0x10, 255, false, nullptr, 0},    // over the image's top
      {62.25f, 45.25f, 6, 6, 0xFF, 0xFF, 0xFF, 255, true, &red, 0xFF0000},
      {60.25f, 44.25f, 12, 12, 0x50, 0x50, 0x50, 255, false, nullptr, 0},  // wholly over the image
      {5.25f, 52.25f, 20, 6, 0xFF, 0xFF, 0xFF, 255, true, &red, 0xFF0000},
      {15.25f, 53.25f, 20, 4, 0x00, 0xFF, 0xFF, 128, true, nullptr, 0},    // blended over the image
      {30.25f, 51.25f, 10, 7, 0xFF, 0xFF, 0xFF, 255, true, &white, 0xFFFFFF},
      {38.25f, 54.25f, 6, 2, 0x00, 0x80, 0x00, 255, false, nullptr, 0},    // then a fill over that image
  };
  drawInOrder(draws, 200, 300);
  driver.captureFrame();
  expectPaintedInOrder(driver, draws, 200, 300, 80, 60, 0x000000);
}

// A fill behind a grid of many small opaque fills shows in every gap between them, and a
// fill drawn after the grid over part of it stays on top.
TEST_F(Render, AFillBehindAGridOfManyFillsShowsInItsGaps) {
  driver.beginFrame();
  std::vector<PaintedDraw> draws = {{0.25f, 0.25f, 100, 100, 0xA0, 0x20, 0x20, 255, false, nullptr, 0}};
  for (int row = 0; row < 12; row++)
    for (int column = 0; column < 12; column++)
      draws.push_back({2.25f + 8 * column, 2.25f + 8 * row, 6, 6, 0x20, 0x20 + 10 * row, 0x20 + 10 * column, 255,
                       false, nullptr, 0});
  draws.push_back({40.25f, 40.25f, 30, 30, 0x00, 0x00, 0xFF, 255, false, nullptr, 0});
  drawInOrder(draws, 200, 300);
  driver.captureFrame();
  expectPaintedInOrder(driver, draws, 200, 300, 102, 102, 0x000000);
}

// Fills in the colour the window was cleared to, over nothing, over what is left of a
// fill they cut, over part of a fill, of an image and of a translucent fill, and other
// draws in that colour; then such a fill over a fill sent before it by a texture change.
TEST_F(Render, FillsInTheClearedColourLeaveWhatIsUnderThemCovered) {
  ofTexture white, red, changed;
  solidTexel(white, 0xFFFFFF);
  solidTexel(red, 0xFF0000);
  solidTexel(changed, 0x00FF00);
  ofBackground(0x12, 0x34, 0x56, 255);
  driver.beginFrame();
  const std::vector<PaintedDraw> first = {
      {2.25f, 2.25f, 10, 10, 0x12, 0x34, 0x56, 255, false, nullptr, 0},    // over nothing
      {20.25f, 2.25f, 30, 20, 0xFF, 0x00, 0x00, 255, false, nullptr, 0},
      {25.25f, 5.25f, 10, 10, 0x12, 0x34, 0x56, 255, true, nullptr, 0},    // inside it
      {40.25f, 15.25f, 20, 20, 0x12, 0x34, 0x56, 255, false, nullptr, 0},  // over its corner
      {2.25f, 30.25f, 10, 10, 0x80, 0x80, 0x80, 255, true, &white, 0xFFFFFF},
      {6.25f, 26.25f, 10, 10, 0x12, 0x34, 0x56, 255, false, nullptr, 0},   // over part of the image
      {20.25f, 30.25f, 20, 10, 0xFF, 0xFF, 0x00, 100, true, nullptr, 0},
      {30.25f, 32.25f, 20, 5, 0x12, 0x34, 0x56, 255, false, nullptr, 0},   // over part of the blend
      {64.25f, 2.25f, 10, 10, 0x12, 0x34, 0x56, 128, true, nullptr, 0},    // translucent, same colour
      {64.25f, 20.25f, 10, 10, 0x12, 0x34, 0x56, 255, true, &red, 0xFF0000},  // an image tinted so
  };
  drawInOrder(first, 200, 300);
  const std::vector<PaintedDraw> before = {{2.25f, 2.25f, 20, 10, 0xFF, 0x00, 0xFF, 255, false, nullptr, 0}},
                                 after = {{6.25f, 4.25f, 10, 4, 0x12, 0x34, 0x56, 255, false, nullptr, 0}};
  drawInOrder(before, 200, 400);
  solidTexel(changed, 0x0000FF);  // sends what was drawn
  drawInOrder(after, 200, 400);
  driver.captureFrame();
  expectPaintedInOrder(driver, first, 200, 300, 80, 50, 0x123456);
  expectPaintedInOrder(driver, {before[0], after[0]}, 200, 400, 30, 20, 0x123456);
}
