// What the playlist editor draws in the 1280 x 720 window, read back from real frames.
// The panel's corner is window (40, 110); row i starts at window (45, 115 + 90 i) and slot
// j of a row 50 + 96 j pixels right of the window's left edge, 40 below the row's top.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app_harness.h"
#include "playlist.h"
#include "ttf.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kPanel = 0x303030, kPink = 0xFE00C3, kBlue = 0x59B1FF;

int slotX(int j) { return 50 + 96 * j; }
int slotY(int i) { return 155 + 90 * i; }

class PlaylistScreen : public AppHarness {
protected:
  void SetUp() override {
    data.dir().write("videos/a-clip.mp4", "");
    data.dir().write("videos/b-other.txt", "");
    data.dir().write("videos/c-folder/inside.mp4", "");
    AppHarness::SetUp();
    app->state = app->nextState = STATE_PLAYLISTS;
  }
  c_playlist* p() { return app->playlist; }
  void setPlaylists(const std::vector<std::vector<std::string>>& lists) {
    p()->nbFamilles = static_cast<int>(lists.size());
    for (size_t i = 0; i < lists.size(); i++) {
      p()->familles[i].name = "";
      p()->familles[i].trackCount = static_cast<int>(lists[i].size());
      for (size_t j = 0; j < lists[i].size(); j++) p()->familles[i].trackList[j].path = lists[i][j];
    }
  }
  int countOf(const std::vector<uint32_t>& pixels, uint32_t color) {
    return static_cast<int>(std::count(pixels.begin(), pixels.end(), color));
  }
  // What the text looks like drawn by itself at (x, y) in white on black, within the region.
  std::vector<uint32_t> textAlone(const std::string& text, int x, int y, int rx, int ry, int rw, int rh) {
    drawFrame([&] { app->ttf->drawString(text, x, y, 0xFFFFFF, 0); });
    return region(rx, ry, rw, rh);
  }
  // Only the white pixels of a region, everything else as 0.
  std::vector<uint32_t> whiteOf(std::vector<uint32_t> pixels) {
    for (uint32_t& c : pixels) c = c == 0xFFFFFF ? 0xFFFFFF : 0;
    return pixels;
  }
};

TEST_F(PlaylistScreen, WithoutPlaylistsThePanelShowsItsAreasOnly) {
  driver->frame();
  struct Case {
    int x, y;
    uint32_t color;
  } cases[] = {
      {40, 110, kPanel},   {1014, 110, kPanel}, {40, 609, kPanel},  {1014, 609, kPanel},  // the playlists area
      {39, 110, 0},        {40, 109, 0},        {1015, 300, 0},     {40, 610, 0},         // and around it
      {1030, 300, 0x404040}, {1239, 609, 0x404040}, {1240, 300, 0}, {1029, 300, 0},      // the explorer column
      {1100, 115, 0x303030}, {1100, 130, kPink},  {1100, 131, 0x404040},                  // its header strip
  };
  for (const Case& c : cases) EXPECT_EQ(driver->rgb(c.x, c.y), c.color) << c.x << "," << c.y;
  // The headings above the panel.
  EXPECT_GT(countOf(region(50, 96, 100, 12), kPink), 10);
  EXPECT_GT(countOf(region(1040, 96, 120, 12), kPink), 10);
  // No row is drawn.
  EXPECT_EQ(countOf(region(40, 110, 975, 500), kPink), 0);
}

TEST_F(PlaylistScreen, ARowIsAPinkFrameWithATitleStripAndItsSlots) {
  setPlaylists({{"videos/a.mp4", "videos/b.mp4"}, {}});
  p()->isDropTracking = true;
  p()->dropFamille = 1;
  p()->dropTrack = 4;
  driver->frame();
  struct Case {
    int x, y;
    uint32_t color;
  } cases[] = {
      {45, 115, kPink},    {1009, 115, kPink},  {45, 199, kPink},  {1009, 199, kPink},  // row 0 corners
      {500, 120, kPink},   {500, 139, kPink},   {500, 140, kPanel},                     // the title strip ends at 25
      {46, 170, kPanel},   {1008, 170, kPanel}, {44, 170, kPanel},  {500, 200, kPanel},
      // maxTracks 50: slot 10 lies past the row, from window x 1010, and shows in the gap
      // before the explorer column, which covers the rest.
      {1009, 185, kPink},  {1010, 185, 0x202020}, {1029, 185, 0x202020},
      {slotX(0) + 45, slotY(0) + 30, 0x000000},   // used
      {slotX(1) + 45, slotY(0) + 30, 0x000000},
      {slotX(2) + 45, slotY(0) + 30, 0x202020},   // free
      {slotX(9) + 89, slotY(0) + 39, 0x202020},   // slot 9 ends at window x 1003
      {slotX(9) + 90, slotY(0) + 39, kPanel},
      {slotX(0), slotY(0), 0x000000},  {slotX(0) + 89, slotY(0) + 39, 0x000000}, {slotX(0) + 90, slotY(0), kPanel},
      {slotX(4) + 45, slotY(1) + 30, 0x606060},   // the drop target
      {slotX(3) + 45, slotY(1) + 30, 0x202020},
      {500, 310, kPanel},                          // no third row
  };
  for (const Case& c : cases) EXPECT_EQ(driver->rgb(c.x, c.y), c.color) << c.x << "," << c.y;
  // A used slot shows its buttons in the corners of its lower half; a free one does not.
  const std::vector<uint32_t> used = region(slotX(0), slotY(0) + 18, 90, 20);
  EXPECT_GT(90 * 20 - countOf(used, 0x000000), 100);
  EXPECT_EQ(countOf(region(slotX(2), slotY(0), 90, 40), 0x202020), 90 * 40);
}

TEST_F(PlaylistScreen, TheSixthRowLiesMostlyUnderTheBlackBand) {
  setPlaylists(std::vector<std::vector<std::string>>(7, std::vector<std::string>{"v.mp4"}));
  driver->frame();
  EXPECT_EQ(driver->rgb(500, 115 + 450), kPink);       // row 5's title strip: panel y 455 to 480
  EXPECT_EQ(driver->rgb(500, 115 + 474), kPink);
  EXPECT_EQ(driver->rgb(slotX(0) + 45, 110 + 497), 0x000000u);  // its slots' top 5 pixels
  EXPECT_EQ(driver->rgb(500, 110 + 505), 0x000000u);   // the band
  EXPECT_EQ(driver->rgb(500, 110 + 549), 0x000000u);
  EXPECT_EQ(driver->rgb(500, 110 + 555), kPink);       // row 6, below the band
}

TEST_F(PlaylistScreen, SlotLabelsAreCutByCharacters) {
  struct Case {
    std::string name, shown;
  } cases[] = {
      {"abcdefghijklmnop", "abcdefghijklmnop"},                // 16: whole
      {"abcdefghijklmnopq", "...abcdefghijklmn"},              // 17: its first 14
      {"abcdefghijklmnopqr", "...abcdefghijklmn"},             // 18: from 0
      {"abcdefghijklmnopqrstuvwxyz0123", "...mnopqrstuvwxyz"},  // 30: characters 12 to 25
      {"\u00e9l\u00e8ve-\u00e0-Z\u00fcrich", "\u00e9l\u00e8ve-\u00e0-Z\u00fcrich"},  // 14 characters in 18 bytes
      // 20 characters: characters 2 to 15
      {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9abcdefghij",
       "...\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9abcdef"},
  };
  // Whole paths: the name lies after the last separator, its extension after the last dot.
  const Case paths[] = {
      {"videos/dir.x/abcdefghijklmnopqrstuvwxyz0123", "...mnopqrstuvwxyz"},
      {"videos\\sub\\short.mp4", "short"},
      {"videos/a.b.c", "a.b"},
      {"videos/" + std::string(1 << 20, 'n') + "tail of the long one.mp4", "...il of the long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    setPlaylists({{"videos/" + c.name + ".mp4"}});
    driver->frame();
    const std::vector<uint32_t> drawn = whiteOf(region(slotX(0), slotY(0), 90, 14));
    const std::vector<uint32_t> expected = whiteOf(textAlone(c.shown, slotX(0) + 2, slotY(0) + 10, slotX(0), slotY(0), 90, 14));
    EXPECT_GT(countOf(expected, 0xFFFFFF), 20);
    EXPECT_EQ(drawn, expected);
  }
  for (const Case& c : paths) {
    SCOPED_TRACE(c.name.substr(0, 60));
    setPlaylists({{c.name}});
    driver->frame();
    EXPECT_EQ(whiteOf(region(slotX(0), slotY(0), 90, 14)),
              whiteOf(textAlone(c.shown, slotX(0) + 2, slotY(0) + 10, slotX(0), slotY(0), 90, 14)));
  }
}

TEST_F(PlaylistScreen, TextIsDrawnAsUtf8) {
  // A Latin-1 byte draws as its character, one without a glyph as "?".
  const std::vector<uint32_t> utf8 = textAlone("\u00e9\u00e0\u00fc", 100, 100, 90, 80, 100, 30);
  EXPECT_EQ(textAlone("\xe9\xe0\xfc", 100, 100, 90, 80, 100, 30), utf8);
  EXPECT_NE(textAlone("???", 100, 100, 90, 80, 100, 30), utf8);
  EXPECT_EQ(textAlone("\u266b\U0001F3B5", 100, 100, 90, 80, 100, 30), textAlone("??", 100, 100, 90, 80, 100, 30));
  EXPECT_EQ(app->ttf->fonts[0].getStringBoundingBox("\u00e9\u266b", 0, 0).width,
            app->ttf->fonts[0].getStringBoundingBox("\xe9?", 0, 0).width);
}

TEST_F(PlaylistScreen, TheNotificationBarShowsFor50FramesOverTheDimmedPanel) {
  driver->frame();
  p()->displayNotification("Dimensions should be 640x360 or 1280x720, this is 0x0");
  const int dimmed = 0x30 * 105 / 255;
  for (int n = 1; n <= 51; n++) {
    driver->frame();
    const bool shown = n <= 50;
    SCOPED_TRACE(n);
    EXPECT_EQ(driver->rgb(40, 80) == 0xFF0000, shown);
    EXPECT_EQ(driver->rgb(1239, 109) == 0xFF0000, shown);
    if (n == 1 || n == 51) {
      EXPECT_EQ(driver->rgb(40, 79), 0u);
      EXPECT_NE(driver->rgb(40, 110), 0xFF0000u);
      const uint32_t panel = driver->rgb(500, 400);
      if (shown) {
        EXPECT_LE(std::abs(static_cast<int>(panel & 0xFF) - dimmed), 1) << std::hex << panel;
        EXPECT_EQ(panel >> 16, panel & 0xFF);
        EXPECT_GT(countOf(region(90, 90, 300, 12), 0xFFFFFF), 30);  // the white text at (50, -10)
      } else {
        EXPECT_EQ(panel, kPanel);
      }
    }
  }
  // A preview freezes the timer.
  p()->displayNotification("again");
  driver->frame(10);
  p()->startPreview("videos/b-other.txt");
  driver->frame(5);
  EXPECT_EQ(p()->notificationTimer, 40);
  p()->stopPreview();
  driver->frame();
  EXPECT_EQ(p()->notificationTimer, 39);
}

TEST_F(PlaylistScreen, TheNameEditorIsAPinkBoxUnderItsTitle) {
  setPlaylists({{}});
  p()->isEditingName = true;
  p()->editedName = "\u00e9t\u00e9";
  driver->frame();
  struct Case {
    int x, y;
    uint32_t color;
  } cases[] = {
      {395, 335, kPink}, {644, 335, kPink}, {395, 384, kPink}, {644, 384, kPink},
      {395, 295, 0},     {644, 324, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(driver->rgb(c.x, c.y), c.color) << c.x << "," << c.y;
  for (auto [x, y] : std::vector<std::pair<int, int>>{{394, 335}, {645, 384}, {395, 334}, {395, 385}})
    EXPECT_NE(driver->rgb(x, y), kPink) << x << "," << y;
  EXPECT_GT(countOf(region(400, 300, 200, 12), 0xFFFFFF), 30);
  // The name and its cursor in the large font.
  const std::vector<uint32_t> name = whiteOf(region(400, 340, 200, 40));
  drawFrame([&] {
    ofSetHexColor(0xFFFFFF);
    app->ttf->s("\u00e9t\u00e9_", 405, 365, 1);
  });
  EXPECT_EQ(name, whiteOf(region(400, 340, 200, 40)));
}

TEST_F(PlaylistScreen, TheExplorerMarksFoldersClipsAndOtherFiles) {
  driver->frame();
  ASSERT_EQ(p()->nbFiles, 3);
  // Row k spans window y 150 + 20 k to 170 + 20 k; even entries sit on a darker stripe.
  EXPECT_EQ(driver->rgb(1214, 155), 0x303030u);
  EXPECT_EQ(driver->rgb(1215, 155), 0x404040u);
  EXPECT_EQ(driver->rgb(1214, 175), 0x404040u);
  EXPECT_EQ(driver->rgb(1214, 195), 0x303030u);
  EXPECT_EQ(driver->rgb(1214, 215), 0x404040u);
  struct Case {
    int row;
    uint32_t nameColor;
    int iconX;  // atlas cell, -1 for none
  } cases[] = {{0, 0xFFFFFF, 24}, {1, 0x808080, -1}, {2, kBlue, 0}};
  const ofPixels* atlas = app->uiTexture.getPixels();
  ASSERT_NE(atlas, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    const int top = 150 + 20 * c.row;
    EXPECT_GT(countOf(region(1055, top, 120, 20), c.nameColor), 10);
    // The icon: the opaque pixels of the atlas cell at (1032, top), unscaled.
    int opaque = 0, same = 0;
    const uint32_t stripe = c.row % 2 == 0 ? 0x303030 : 0x404040;
    // From y 4 on: the icon of the row above reaches 4 pixels into this one.
    for (int y = 4; y < 20; y++)
      for (int x = 0; x < 22; x++) {
        if (c.iconX < 0) {
          same += driver->rgb(1032 + x, top + y) == stripe;
          continue;
        }
        const unsigned char* a = atlas->getData() + ((y * atlas->getWidth()) + c.iconX + x) * 4;
        if (a[3] != 255) continue;
        opaque++;
        same += driver->rgb(1032 + x, top + y) == ((uint32_t(a[0]) << 16) | (uint32_t(a[1]) << 8) | a[2]);
      }
    if (c.iconX < 0) {
      EXPECT_EQ(same, 16 * 22);
    } else {
      EXPECT_GT(opaque, 20);
      EXPECT_EQ(same, opaque);
    }
  }
  // At the root the header strip is empty; below it, the path and ".. back" in blue.
  EXPECT_EQ(countOf(region(1030, 110, 210, 20), kBlue), 0);
  p()->readDir("c-folder");
  driver->frame();
  EXPECT_GT(countOf(region(1055, 112, 110, 16), kBlue), 10);
  EXPECT_GT(countOf(region(1200, 112, 40, 16), kBlue), 10);
  p()->readDir("..");
  driver->frame();
  EXPECT_EQ(countOf(region(1030, 110, 210, 20), kBlue), 0);
  // No camera here: its text below the panel, and no handle.
  EXPECT_GT(countOf(region(1031, 660, 120, 12), 0xFFFFFF), 20);
  EXPECT_EQ(countOf(region(1030, 632, 72, 24), 0xFFFFFF), 0);
}

// The explorer takes an entry's kind from the listing and looks at the rows shown again
// once a second, not at every frame: a clip that became a folder shows as one within
// the second.
TEST_F(PlaylistScreen, AnEntryThatChangesKindShowsAsItsNewKindWithinASecond) {
  driver->frame();  // the rows shown are looked at
  fs::remove(data.dir().file("videos/a-clip.mp4"));
  fs::create_directories(data.dir().file("videos/a-clip.mp4"));
  driver->frame(23);  // 0.92 s at 25 fps
  EXPECT_GT(countOf(region(1055, 150, 120, 20), 0xFFFFFF), 10) << "still the clip it was";
  EXPECT_EQ(countOf(region(1055, 150, 120, 20), kBlue), 0);
  driver->frame(3);
  EXPECT_GT(countOf(region(1055, 150, 120, 20), kBlue), 10) << "now a folder";
  EXPECT_EQ(countOf(region(1055, 150, 120, 20), 0xFFFFFF), 0);
}

TEST_F(PlaylistScreen, LongEntryNamesShowTheirLast48Characters) {
  struct Case {
    std::string name, shown;
  } cases[] = {
      {std::string(46, 'a') + ".mp4", std::string(46, 'a') + ".mp4"},                    // 50: whole
      {"b" + std::string(46, 'a') + ".mp4", "..." + std::string(44, 'a') + ".mp4"},     // 51
      {"\u00e9" + std::string(45, 'a') + ".mp4", "\u00e9" + std::string(45, 'a') + ".mp4"},  // 50 characters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data.dir().file("videos"));
    data.dir().write("videos/" + c.name, "");
    p()->explorerPath = "videos";
    p()->readDir("");
    driver->frame();
    // From x 1056 on, right of the clip icon.
    const std::vector<uint32_t> drawn = whiteOf(region(1056, 150, 184, 20));
    EXPECT_EQ(drawn, whiteOf(textAlone(c.shown, 1055, 164, 1056, 150, 184, 20)));
  }
}

}  // namespace
