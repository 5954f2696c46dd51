// What the interface draws, read back from frames of the running application.
#include <gtest/gtest.h>
#include <cmath>
#include <filesystem>
#include <functional>
#include "app_harness.h"
#include "button.h"
#include "home.h"
#include "options.h"
#include "playlist.h"
#include "text_mask.h"
#include "ttf.h"

namespace {
// Fixture for the rendering tests; its only addition to the harness is a colour search over the
// pixels of a captured frame.
class Interface : public AppHarness {
protected:
  // The bounding rows and columns of pixels of the colour inside a region.
  struct Extent {
    // With these starting values, a region holding no pixel of the colour comes back with right
    // and bottom still at -1, which the tests read as nothing drawn in that colour.
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  };
  // Scans every pixel of the w by h region and keeps the smallest and largest column and row that
  // match the colour exactly; one matching pixel at (5, 7) gives left = right = 5 and top = bottom
  // = 7.
  Extent extentOf(uint32_t color, int x, int y, int w, int h) {
    Extent e;
    for (int j = y; j < y + h; j++)
      for (int i = x; i < x + w; i++)
        if (driver->rgb(i, j) == color) {
          e.left = std::min(e.left, i);
          e.right = std::max(e.right, i);
          e.top = std::min(e.top, j);
          e.bottom = std::max(e.bottom, j);
        }
    return e;
  }
};
}  // namespace

TEST_F(Interface, FontsLoadAtTheirTwoSizes) {
  ASSERT_TRUE(app->ttf->fonts[0].isLoaded());
  ASSERT_TRUE(app->ttf->fonts[1].isLoaded());
  // Font 1 is expected to be the larger of the two sizes.
  EXPECT_GT(app->ttf->fonts[1].getLineHeight(), app->ttf->fonts[0].getLineHeight());
}

TEST_F(Interface, TexteDrawsEightPixelsBelowDrawStringInBothSizes) {
  for (int font : {0, 1}) {
    SCOPED_TRACE(font);
    drawFrame([&] {
      app->ttf->texte("H", 100, 100, 0xFFFFFF, font);
      app->ttf->drawString("H", 300, 100, 0xFFFFFF, font);
    });
    // Both "H" are drawn in the same frame at the same y, 200 columns apart, so the two extents
    // differ only by how each call places its text.
    Extent texte = extentOf(0xFFFFFF, 90, 60, 60, 80), drawn = extentOf(0xFFFFFF, 290, 60, 60, 80);
    ASSERT_GE(drawn.bottom, 0);
    // A baseline at y = 100 means the lowest lit row of "H" is 99.
    EXPECT_EQ(drawn.bottom, 99);  // "H" sits on the baseline
    EXPECT_EQ(texte.top - drawn.top, 8);
    EXPECT_EQ(texte.bottom - drawn.bottom, 8);
  }
}

TEST_F(Interface, TextCallsLeaveTheirColourForTheNextCall) {
  drawFrame([&] {
    app->ttf->texte("H", 100, 100, 0xFE00C3, 0);
    // The s call gets no colour argument, so its "H" can only come out in the colour that texte
    // left set.
    app->ttf->s("H", 200, 100, 0);
  });
  EXPECT_GE(extentOf(0xFE00C3, 195, 80, 40, 40).bottom, 0);
}

TEST_F(Interface, TexteFilledBoxSpansTheMeasuredTextPlusTwoPixelsAround) {
  for (int font : {0, 1}) {
    for (std::string text : {std::string(""), std::string("GENERIC KEYS")}) {
      SCOPED_TRACE(testing::Message() << "font " << font << " '" << text << "'");
      // The filled box is expected to be the measured text width plus 2 pixels on each side, so
      // empty text still gives a box 4 pixels wide.
      const int w = static_cast<int>(app->ttf->fonts[font].getStringBoundingBox(text, 0, 0, true).width + 4);
      if (text.empty()) {
        EXPECT_EQ(w, 4);
      }
      drawFrame([&] { app->ttf->texteFilled(text, 100, 100, 0xFE00C3, font, 0x123456); });
      Extent box = extentOf(0x123456, 80, 80, 400, 60);
      EXPECT_EQ(box.left, 98);
      EXPECT_EQ(box.top, 98);
      // A box w pixels wide that starts at column 98 ends at column 98 + w - 1; for empty text
      // that is columns 98 to 101.
      EXPECT_EQ(box.right, 98 + w - 1);
      // The box covers rows 98 to 110 for both fonts, starting 2 rows above the y passed in.
      EXPECT_EQ(box.bottom, 98 + 12);  // 13 rows whatever the size
      Extent glyphs = extentOf(0xFE00C3, 80, 80, 400, 60);
      if (text.empty()) {
        EXPECT_EQ(glyphs.right, -1);
      } else {
        EXPECT_EQ(glyphs.bottom, 107);  // baseline at y + 8
      }
    }
  }
}

TEST_F(Interface, FlatButtonFillsItsColourAndPutsItsLabelToTheRight) {
  c_button button(app, ofRectangle(200.7f, 200, 50, 30));
  button.setLabel("Wq");
  drawFrame([&] { button.draw(); });
  // 0xFF33CC is the fill a button has before any setBackgroundColor call.
  EXPECT_EQ(driver->rgb(202, 201), 0xFF33CCu);
  EXPECT_EQ(driver->rgb(249, 229), 0xFF33CCu);
  // Columns whose pixel centres lie within 200.7 .. 250.7.
  EXPECT_EQ(driver->rgb(200, 215), 0x000000u);
  EXPECT_EQ(driver->rgb(201, 215), 0xFF33CCu);
  EXPECT_EQ(driver->rgb(250, 215), 0xFF33CCu);
  EXPECT_EQ(driver->rgb(251, 215), 0x000000u);
  // The label: white, font 0, at x = trunc(200.7 + 50 + 4) = 254 and baseline 216.
  const auto label = interfaceTextPixels("Wq", 9, 254, 216);
  ASSERT_GT(label.size(), 10u);
  // pixelsOf must return exactly the expected set of white pixels, so a missing glyph pixel or a
  // stray white pixel in the region both fail.
  EXPECT_EQ(pixelsOf(0xFFFFFF, 240, 190, 120, 40), label);

  button.setBackgroundColor(0x00FF00);
  button.disable();  // a flat button looks the same disabled
  drawFrame([&] { button.draw(); });
  // A disabled flat button still fills its whole rectangle with the new colour.
  EXPECT_EQ(driver->rgb(210, 210), 0x00FF00u);
}

TEST_F(Interface, SpriteButtonDrawsItsAtlasCellAndHalfTransparentWhenDisabled) {
  const ofPixels* atlas = app->uiTexture.getPixels();
  ASSERT_NE(atlas, nullptr);
  for (int enabled : {1, 0}) {
    SCOPED_TRACE(enabled);
    c_button button(app, ofRectangle(300, 300, 24, 24));
    button.setTexture(app->uiTexture, ofVec3f(48, 48, 0));
    if (!enabled) button.disable();
    drawFrame([&] {
      button.draw();
      // Blending is off after a sprite button, whatever it was.
      ofSetColor(255, 255, 255, 10);
      ofDrawRectangle(0, 0, 10, 10);
    });
    EXPECT_EQ(driver->rgb(5, 5), 0xFFFFFFu);
    int lit = 0;
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 24; x++) {
        // The atlas holds 4 bytes per pixel, row by row, so this is the pixel of the cell at (48 +
        // x, 48 + y).
        const unsigned char* p = atlas->getData() + ((48 + y) * atlas->getWidth() + 48 + x) * 4;
        // The drawn colour is expected to be the atlas colour times its alpha, with the alpha
        // scaled by 127/255 when disabled; a channel of 200 at alpha 255 gives 200 enabled and
        // about 100 disabled.
        const double a = p[3] / 255.0 * (enabled ? 1.0 : 127 / 255.0);
        const uint32_t got = driver->rgb(300 + x, 300 + y);
        for (int c = 0; c < 3; c++)
          ASSERT_LE(std::abs(static_cast<int>((got >> (16 - 8 * c)) & 0xFF) - static_cast<int>(std::lround(p[c] * a))), 1)
              << x << "," << y;
        // Counts pixels with any alpha so that the test cannot pass on a cell that is fully
        // transparent.
        lit += p[3] > 0;
      }
    EXPECT_GT(lit, 0) << "the cell is not empty";
  }
}

TEST_F(Interface, FrameRateBoxShowsTheMeasuredRateOverEveryScreen) {
  app->options->displayFramerate = 1;
  driver->frame(3);  // the intro
  EXPECT_EQ(driver->rgb(5, 5), 0x000000u);
  EXPECT_EQ(driver->rgb(44, 22), 0x000000u);
  // At the test driver's 25 frames a second, the box shows "25.0", and it is the only white in its
  // 60 by 30 corner.
  EXPECT_EQ(pixelsOf(0xFFFFFF, 0, 0, 60, 30), bitmapTextPixels("25.0", 10, 19));

  app->options->displayFramerate = 0;
  driver->frame();
  EXPECT_EQ(extentOf(0xFFFFFF, 0, 0, 60, 30).right, -1);
}

TEST_F(Interface, IntroLogoBouncesThroughItsOffsets) {
  writeSolidBmp(data.dir().file("white.bmp"), 320, 240, 0xFFFFFF);
  ASSERT_TRUE(app->home->introLogo.load(data.dir().file("white.bmp")));
  // The logo's top row on each of the 48 intro frames: 10 below the centred 240 at
  // first, up to 10 above, a quick drop, then the same rise again, ending 8 below.
  const int tops[48] = {250, 250, 249, 247, 244, 241, 239, 237, 235, 234, 233, 232,
                        232, 231, 231, 231, 230, 230, 230, 230, 230, 237, 244, 248,
                        249, 250, 249, 247, 244, 241, 239, 237, 235, 234, 233, 232,
                        232, 231, 231, 231, 230, 230, 230, 230, 230, 237, 244, 248};
  // This first frame enters the intro, so the loop's first check reads intro frame 0.
  driver->frame();  // enters the intro
  for (int frame = 0; frame < 48; frame++) {
    // Column 640 across rows 200 to 519 finds the logo's top and bottom rows; bottom = top + 239
    // means all 240 rows of the image are on screen.
    Extent logo = extentOf(0xFFFFFF, 640, 200, 1, 320);
    ASSERT_EQ(logo.top, tops[frame]) << "frame " << frame;
    ASSERT_EQ(logo.bottom, tops[frame] + 239) << "frame " << frame;
    // The logo's left edge stays at column 480 on every frame, so it moves only up and down.
    EXPECT_EQ(extentOf(0xFFFFFF, 470, 300, 20, 1).left, 480);
    driver->frame();
  }
  EXPECT_EQ(app->state, STATE_HOME);
}

TEST_F(Interface, HomeMenuShowsFiveBoxesAndFramesTheSelection) {
  toHome();
  app->home->selected = 2;
  driver->frame();
  const uint32_t colors[5] = {0xFE00C3, 0x59B1FF, 0xFFB000, 0x59B1FF, 0xFE00C3};
  for (int i = 0; i < 5; i++) {
    // Box i starts at 303 + 114 * (i + 1); the 114 step leaves a black gap at x + 106, as checked
    // below.
    const int x = 303 + 114 * (i + 1);
    EXPECT_EQ(driver->rgb(x + 90, 308 + 95), colors[i]) << i;
    // Only the selected box has white at x + 103, the right side of its frame.
    EXPECT_EQ(driver->rgb(x + 103, 308 + 50), i == 2 ? 0xFFFFFFu : colors[i]) << i;
    EXPECT_EQ(driver->rgb(x + 106, 308 + 50), 0x000000u) << "gap after box " << i;
  }
  const int sx = 303 + 114 * 3;
  // The selection frame is 2 pixels thick on each side, and column 2 already shows the box's own
  // colour.
  for (int d : {0, 1}) {
    EXPECT_EQ(driver->rgb(sx + 50, 308 + d), 0xFFFFFFu);
    EXPECT_EQ(driver->rgb(sx + 50, 308 + 103 - d), 0xFFFFFFu);
    EXPECT_EQ(driver->rgb(sx + d, 308 + 60), 0xFFFFFFu);
  }
  EXPECT_EQ(driver->rgb(sx + 2, 308 + 60), 0xFFB000u);
}

TEST_F(Interface, HomeEditBoxCountsThePlaylists) {
  toHome();
  const int x = 303 + 114 * 2;
  for (int count : {0, 1, 2, 12}) {
    SCOPED_TRACE(count);
    app->playlist->nbFamilles = count;
    driver->frame();
    // Only counts above 1 take the plural, so 0 and 1 both read "playslist"; 12 also covers a
    // two-digit count.
    const std::string expected = std::to_string(count) + (count > 1 ? " playslists" : " playslist");
    // Black text in font 0 at (x + 6, baseline 308 + 32), on the box's blue.
    const auto text = interfaceTextPixels(expected, 9, x + 6, 308 + 32);
    ASSERT_GT(text.size(), 10u);
    EXPECT_EQ(pixelsOf(0x000000, x, 308 + 22, 104, 20), text);
    EXPECT_EQ(driver->rgb(x + 2, 308 + 30), 0x59B1FFu);
  }
}

TEST_F(Interface, HelpPageSitsOnItsGreyPanel) {
  toHome();
  app->nextState = STATE_HELP;
  driver->frame();
  // The grey panel spans columns 310 to 969 and rows 110 to 609, with black just outside it on
  // each side.
  EXPECT_EQ(driver->rgb(310, 110), 0x303030u);
  EXPECT_EQ(driver->rgb(969, 609), 0x303030u);
  EXPECT_EQ(driver->rgb(309, 110), 0x000000u);
  EXPECT_EQ(driver->rgb(970, 609), 0x000000u);
  EXPECT_EQ(driver->rgb(310, 610), 0x000000u);
  // The first heading's black box starts 2 pixels before the page origin (320, 120).
  EXPECT_EQ(driver->rgb(318, 118), 0x000000u);
  EXPECT_EQ(driver->rgb(317, 118), 0x303030u);
  // Magenta within the 13 rows of the first heading's box shows that its text is drawn on it.
  EXPECT_GE(extentOf(0xFE00C3, 318, 118, 200, 13).right, 0);
  auto page = region(310, 110, 660, 500);
  driver->frame();
  // The page region must read the same on two frames in a row.
  EXPECT_EQ(page, region(310, 110, 660, 500));  // the same on every frame
}

TEST_F(Interface, MissingInterfaceFilesDrawNothingAndBreakNothing) {
  TestDataFolder empty;  // no ui/ folder behind this one
  // Removing the ui entry leaves the application no interface files to load.
  std::filesystem::remove(std::filesystem::path(empty.path()) / "ui");
  ofApp* bare = new ofApp();
  {
    ofTestDriver run(bare);
    EXPECT_FALSE(bare->uiTexture.isAllocated());
    EXPECT_TRUE(bare->ttf->fonts[0].isLoaded()) << "a system font stands in for ui/volter";
    // 49 frames are the one that enters the intro plus its 48 frames, after which the state is the
    // home menu.
    run.frame(49);
    EXPECT_EQ(bare->state, STATE_HOME);
    EXPECT_EQ(run.rgb(303 + 50, 308 + 50), 0x000000u);  // no logo
    EXPECT_EQ(run.rgb(303 + 114 + 50, 308 + 95), 0xFE00C3u);
    c_button sprite(bare, ofRectangle(0, 0, 24, 24));
    sprite.setTexture(bare->uiTexture, ofVec3f(24, 48, 0));
    // Drawing a sprite button with an unallocated texture must return without failing.
    sprite.draw();
  }
  // The app is deleted only after the driver holding it has gone out of scope.
  delete bare;
}

// Without a readable ui/volter the text is drawn in the system font fontconfig gives
// for that name: the same baselines, in the colour asked for.
TEST(InterfaceFont, AMissingOrUnreadableFontFileFallsBackOnASystemFont) {
  // A null pointer stands for a ui folder with no volter file, and the text for a volter file that
  // holds no font.
  for (const char* content : {static_cast<const char*>(nullptr), "not a font"}) {
    SCOPED_TRACE(content ? "unreadable" : "missing");
    TestDataFolder data;
    const std::filesystem::path ui = std::filesystem::path(data.path()) / "ui";
    std::filesystem::remove(ui);
    std::filesystem::create_directory(ui);
    if (content) data.dir().write("ui/volter", content);
    ofSetLogLevel(OF_LOG_SILENT);
    ofApp* app = new ofApp();
    {
      ofTestDriver driver(app, WINDOW_WIDTH, WINDOW_HEIGHT);
      ASSERT_TRUE(app->ttf->fonts[0].isLoaded());
      ASSERT_TRUE(app->ttf->fonts[1].isLoaded());
      for (int font : {0, 1}) {
        SCOPED_TRACE(font);
        ofBackground(0, 0, 0, 255);
        driver.beginFrame();
        app->ttf->texte("H", 100, 100, 0xFE00C3, font);
        driver.captureFrame();
        int top = -1, bottom = -1, lit = 0;
        for (int y = 60; y < 140; y++)
          for (int x = 90; x < 150; x++)
            if (driver.rgb(x, y) == 0xFE00C3u) {
              // Rows are scanned top down, so the first match fixes top and the last one fixes
              // bottom.
              if (top < 0) top = y;
              bottom = y;
              lit++;
            }
        // A baseline at 100 + 8 = 108 puts the lowest lit row of "H" at 107.
        EXPECT_EQ(bottom, 107) << "H sits on the baseline at y + 8";
        // The glyph must be taller than 4 rows in font 0 and taller than 9 rows in font 1.
        EXPECT_GT(bottom - top, font == 0 ? 4 : 9) << "a glyph of the size asked for";
        EXPECT_GT(lit, 10);
      }
    }
    delete app;
  }
}
