// The renderer's output read back from the window: colours, blend arithmetic, frame
// buffers, textures and the bitmap font.
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include "ofBitmapFont.h"
#include "ofMain.h"
#include "ofTestDriver.h"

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
