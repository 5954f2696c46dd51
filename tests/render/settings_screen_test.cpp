// What the settings screen draws in the 1280 x 720 window, read back from real frames.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "app_harness.h"
#include "button.h"
#include "midiInput.h"
#include "options.h"
#include "text_mask.h"
#include "ttf.h"

namespace {

constexpr uint32_t kPanel = 0x303030;

class SettingsScreen : public AppHarness {
protected:
  void SetUp() override {
    AppHarness::SetUp();
    app->state = app->nextState = STATE_SETTINGS;
  }
  static int countOf(const std::vector<uint32_t>& pixels, uint32_t color) {
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), color));
  }
  // The leftmost column holding the colour inside a region, or -1.
  int leftmostOf(uint32_t color, int x, int y, int w, int h) const {
    for (int i = x; i < x + w; i++)
      for (int j = y; j < y + h; j++)
        if (driver->rgb(i, j) == color) return i;
    return -1;
  }
  void click(int x, int y) {
    driver->mousePress(x, y, 0);
    driver->mouseRelease(x, y, 0);
    driver->frame();
  }
};

TEST_F(SettingsScreen, TheGreyPanelSpansWindow40x110To1240x610) {
  driver->frame();
  struct Case {
    int x, y;
    uint32_t color;
  } cases[] = {
      {40, 110, kPanel}, {1239, 110, kPanel}, {40, 609, kPanel}, {1239, 609, kPanel}, {640, 500, kPanel},
      {39, 110, 0}, {40, 109, 0}, {1240, 609, 0}, {1239, 610, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(driver->rgb(c.x, c.y), c.color) << c.x << "," << c.y;
}

TEST_F(SettingsScreen, WithoutAPortTheRightColumnShowsOnlyItsNotice) {
  driver->frame();
  ASSERT_EQ(app->options->nbMidiPorts, 0);
  // Font 0, baselines 8 below the texts' y: the heading in pink above the panel's
  // edge, the notice in white; nothing else of those colours in the column.
  const auto heading = interfaceTextPixels("midi settings", 9, 450, 104);
  const auto notice = interfaceTextPixels("No midi controller detected", 9, 450, 138);
  ASSERT_GT(heading.size(), 20u);
  ASSERT_GT(notice.size(), 20u);
  EXPECT_EQ(pixelsOf(0xFE00C3, 440, 90, 800, 520), heading);
  EXPECT_EQ(pixelsOf(0xFFFFFF, 440, 90, 800, 520), notice);
}

TEST_F(SettingsScreen, RowsShowTheirNotesAndConflictsInRed) {
  c_options* o = app->options;
  o->tracks[0]->pitch = 60;
  o->blends[2]->pitch = 60;
  o->others[1]->pitch = 61;
  o->effects[6]->pitch = 61;  // not in use: neither drawn nor compared
  o->checkForConflicts();
  // Two ports counted but no name listed: the radios are drawn without a name.
  o->nbMidiPorts = 2;
  drawFrame([&] { o->draw(app->uiTexture); });

  struct Label {
    c_button* button;
    const char* text;
  } labels[] = {
      {o->tracks[0]->button.get(), "track 1 > button 60"}, {o->tracks[9]->button.get(), "track 10"},
      {o->effects[0]->button.get(), "effect 1"},           {o->effects[5]->button.get(), "effect 6"},
      {o->presets[3]->button.get(), "preset 4"},           {o->blends[2]->button.get(), "blend mode 3 > b 60"},
      {o->others[0]->button.get(), "previous track"},      {o->others[1]->button.get(), "next track > b 61"},
      {o->others[2]->button.get(), "toggle active layer"}, {o->btnMidiChannel[0].get(), "midi channel 0 : "},
      {o->btnMidiChannel[1].get(), "midi channel 1 : "},
  };
  for (const Label& l : labels) EXPECT_EQ(l.button->label, l.text);

  // Window = right column + (440, 110); a pixel 2 inside each row's top-left corner.
  struct Pixel {
    const char* what;
    int x, y;
    uint32_t color;
  } pixels[] = {
      {"track 1, in conflict", 452, 232, 0xFF3333},
      {"blend mode 3, in conflict", 902, 292, 0xFF3333},
      {"track 2", 452, 262, 0xFF33CC},
      {"next track, alone in use with 61", 1052, 262, 0xFF33CC},
      {"toggle active layer, 146 wide", 1050 + 145, 292, 0xFF33CC},
      {"right of toggle active layer", 1050 + 146, 292, kPanel},
      {"preset 4", 752, 322, 0xFF33CC},
      {"no fifth preset", 752, 352, kPanel},
      {"no effect 7", 602, 412, kPanel},
  };
  for (const Pixel& p : pixels) EXPECT_EQ(driver->rgb(p.x, p.y), p.color) << p.what;

  // Labels sit 8 pixels inside their row.
  EXPECT_GE(leftmostOf(0xFFFFFF, 450, 230, 125, 25), 458);
  EXPECT_LE(leftmostOf(0xFFFFFF, 450, 230, 125, 25), 460);
  // Both port radios are drawn from the atlas.
  EXPECT_LT(countOf(region(450, 120, 24, 24), kPanel), 24 * 24);
  EXPECT_LT(countOf(region(450, 150, 24, 24), kPanel), 24 * 24);
}

TEST_F(SettingsScreen, TheLearnOverlayDimsTheScreenAndFramesItsThreeLines) {
  app->options->waitingForInput = true;
  app->options->tracks[0]->waiting = true;
  driver->frame();

  // The panel under the 150/255 black veil.
  const uint32_t dim = driver->rgb(100, 500);
  for (int shift : {16, 8, 0}) EXPECT_NEAR(static_cast<int>((dim >> shift) & 0xFF), 48 * 105 / 255, 1);
  struct Case {
    int x, y;
    uint32_t color;
  } cases[] = {
      // white frame (505, 270, 270, 100)
      {505, 270, 0xFFFFFF}, {774, 270, 0xFFFFFF}, {505, 369, 0xFFFFFF}, {774, 369, 0xFFFFFF},
      {504, 270, dim}, {505, 269, dim}, {775, 369, dim}, {774, 370, dim},
      // black box (515, 280, 250, 80)
      {515, 280, 0x000000}, {764, 280, 0x000000}, {515, 359, 0x000000}, {764, 359, 0x000000},
      {514, 280, 0xFFFFFF}, {515, 279, 0xFFFFFF}, {765, 359, 0xFFFFFF}, {764, 360, 0xFFFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(driver->rgb(c.x, c.y), c.color) << c.x << "," << c.y;

  // The three lines in white, font 0, baselines at 300, 338 and 350.
  std::set<std::pair<int, int>> lines;
  for (const auto& [text, baseline] : {std::pair<const char*, int>{"Press a button on your midi controller", 300},
                                       {"> or press escape to cancel", 338},
                                       {"> or press the space bar to clear the input", 350}}) {
    const auto line = interfaceTextPixels(text, 9, 525, baseline);
    lines.insert(line.begin(), line.end());
  }
  ASSERT_GT(lines.size(), 100u);
  EXPECT_EQ(pixelsOf(0xFFFFFF, 515, 280, 250, 80), lines);
}

TEST_F(SettingsScreen, TheFrameRateRadiosSetTheRateTheFrameRateBoxShows) {
  driver->frame();
  click(50, 150);  // display framerate
  struct Case {
    int x, y, rate;
    const char* shown;
  } cases[] = {{130, 120, 30, "30.0"}, {50, 120, 25, "25.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    click(c.x, c.y);
    EXPECT_EQ(app->options->framerate, c.rate);
    driver->frame(40);  // the measured rate covers the last 32 frames
    EXPECT_EQ(driver->rgb(5, 5), 0x000000u);
    EXPECT_EQ(pixelsOf(0xFFFFFF, 0, 0, 60, 30), bitmapTextPixels(c.shown, 10, 19));
  }
}

}  // namespace
