// The live mix drawn by the whole application on solid-colour clips: blend modes, layer
// textures, effects in their order, the overlay and the playlist chooser.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>
#include "app_harness.h"
#include "clips.h"
#include "eventually.h"
#include "mix.h"
#include "movie.h"
#include "pixels.h"
#include "playlist.h"

namespace {

using Rgb = ClipColour;
// Blends on the GPU are within 1 of the exact formula.
constexpr int kBlendSlack = 1;

constexpr int kOx = 44, kOy = 720 - 150;  // the overlay's origin in the 1280 x 720 window
constexpr uint32_t kGreen = 0x33FF33, kGrey = 0x808080, kBlack = 0, kWhite = 0xFFFFFF, kDim = 0x707070;

class MixRender : public AppHarness {
protected:
  // Playlist i with these clips; the playlists before it must exist.
  void setPlaylist(int i, const std::string& name, const std::vector<std::string>& paths) {
    s_famille& f = app->playlist->familles[i];
    f.name = name;
    f.trackCount = static_cast<int>(paths.size());
    for (size_t j = 0; j < paths.size(); j++) f.trackList[j].path = paths[j];
    app->playlist->nbFamilles = std::max(app->playlist->nbFamilles, i + 1);
  }
  void press(int key, int frames = 2) {
    driver->key(key);
    driver->frame(frames);
  }
  // Home, the MIX box, the chooser, Return on the first playlist, and two frames.
  void startMix() {
    toHome();
    press(OF_KEY_RETURN);
    ASSERT_EQ(app->state, STATE_MIX);
    press(OF_KEY_RETURN, 3);
    ASSERT_TRUE(app->mix->isRunning);
    // The video kit decodes a clip's first frame on its own thread: until then the
    // layers read black. Frames run until both layers show their clips.
    ASSERT_TRUE(eventually([&] {
      driver->frame();
      for (int layer = 0; layer < 2; layer++) {
        c_movie* movie = app->movies[app->mix->layers[layer].trackIndex];
        if (!movie->isLoaded || movie->isCamera) continue;
        const unsigned char* p = movie->getData();
        if (p[0] == 0 && p[1] == 0 && p[2] == 0) return false;
      }
      return true;
    }));
    driver->frame();
  }
  // The colour clip i decoded to, as the mix reads it.
  Rgb decoded(int i) {
    const unsigned char* p = app->movies[i]->getData();
    return {p[0], p[1], p[2]};
  }
  bool any(uint32_t color, int x, int y, int w, int h) {
    for (uint32_t c : region(x, y, w, h))
      if (c == color) return true;
    return false;
  }

  TestClips clips;
};

int clampByte(double v) { return std::max(0, std::min(255, static_cast<int>(v + 0.5))); }

TEST_F(MixRender, EachBlendModeCombinesTheTwoLayers) {
  setPlaylist(0, "two", {clips.solid("a.mp4", 160, 90, 8, 25, {200, 100, 50}),
                         clips.solid("b.mp4", 160, 90, 8, 25, {100, 150, 60})});
  startMix();
  press(OF_KEY_UP);     // layer 1 ...
  press(OF_KEY_RIGHT);  // ... shows clip 1
  press('3');
  ASSERT_EQ(app->mix->layers[0].trackIndex, 0);
  ASSERT_EQ(app->mix->layers[1].trackIndex, 1);
  press(OF_KEY_TAB);  // the overlay off: the whole window is the video
  const Rgb a = decoded(0), b = decoded(1);

  using Blend = std::function<int(int, int)>;  // layer 0 channel, layer 1 channel
  struct Case {
    int key;
    const char* what;
    Blend blend;
  } cases[] = {
      {'1', "single", [](int x, int) { return x; }},
      {'2', "half", [](int x, int y) { return clampByte(y * 127 / 255.0 + x * (1 - 127 / 255.0)); }},
      {'3', "add", [](int x, int y) { return std::min(255, x + y); }},
      {'4', "subtract: layer 0 minus layer 1", [](int x, int y) { return std::max(0, x - y); }},
      {'5', "multiply", [](int x, int y) { return clampByte(x * y / 255.0); }},
      {'6', "screen", [](int x, int y) { return clampByte(y * (1 - x / 255.0) + x); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    press(c.key);
    EXPECT_EQ(app->mix->blendMode, c.key - '0');
    const Rgb want{c.blend(a.r, b.r), c.blend(a.g, b.g), c.blend(a.b, b.b)};
    for (auto [x, y] : {std::pair{0, 0}, {639, 360}, {1279, 719}}) EXPECT_TRUE(near(driver->rgb(x, y), want, kBlendSlack)) << x << "," << y;
  }
  // Split: layer 1 from half the layout width on, unblended.
  press('7');
  EXPECT_TRUE(near(driver->rgb(639, 300), a, 0));
  EXPECT_TRUE(near(driver->rgb(0, 719), a, 0));
  EXPECT_TRUE(near(driver->rgb(640, 300), b, 0));
  EXPECT_TRUE(near(driver->rgb(1279, 0), b, 0));
  // Multiply clears to white, any other mode to black again.
  EXPECT_EQ(app->mix->blendMode, BLEND_SPLIT);
  app->mix->setBlendMode(0);
  app->mix->setBlendMode(8);
  EXPECT_EQ(app->mix->blendMode, BLEND_SPLIT);
}

TEST_F(MixRender, LayerTextureFollowsTheFrameSizeAndFormat) {
  app->nbCameras = 1;
  app->grabber.setTestSource("videotestsrc pattern=red");
  app->grabber.setup(640, 360, true);
  setPlaylist(0, "sizes", {"CAMERA", clips.solid("small.mp4", 160, 90, 8, 25, {0, 0, 255}),
                           clips.solid("large.mp4", 640, 360, 8, 25, {0, 255, 0})});
  startMix();
  press(OF_KEY_TAB);
  ofTexture& t = app->mix->layerTextures[0];
  ASSERT_TRUE(eventually([&] {
    driver->frame();
    return near(driver->rgb(640, 360), {255, 0, 0}, 8);
  }));
  EXPECT_EQ(t.getInternalFormat(), GL_RGB);
  EXPECT_EQ(t.getWidth(), 640);
  press(OF_KEY_RIGHT);  // a 160 x 90 clip
  EXPECT_EQ(t.getInternalFormat(), GL_RGBA);
  EXPECT_EQ(t.getWidth(), 160);
  EXPECT_EQ(t.getHeight(), 90);
  EXPECT_TRUE(near(driver->rgb(640, 360), decoded(1), 0));
  press(OF_KEY_RIGHT);  // 640 x 360 again, in RGBA this time
  EXPECT_EQ(t.getInternalFormat(), GL_RGBA);
  EXPECT_EQ(t.getWidth(), 640);
  EXPECT_TRUE(near(driver->rgb(1279, 719), decoded(2), 0));
  app->grabber.close();
}

TEST_F(MixRender, WithoutACameraTheCameraLayerShowsOnlyTheBackground) {
  app->nbCameras = 0;
  setPlaylist(0, "camera", {"CAMERA", clips.solid("c.mp4", 160, 90, 8, 25, {250, 250, 0})});
  startMix();
  press(OF_KEY_TAB);
  EXPECT_EQ(driver->rgb(640, 360), kBlack);
  press('5');  // multiply: the background is white
  EXPECT_EQ(driver->rgb(640, 360), kWhite);
  press('1');
  EXPECT_EQ(driver->rgb(640, 360), kBlack);
  press(OF_KEY_RIGHT);  // layer 0 leaves the camera
  EXPECT_TRUE(near(driver->rgb(640, 360), decoded(1), 0));
  press('5');  // layer 1 still on the camera: the background alone again
  EXPECT_EQ(driver->rgb(640, 360), kWhite);
}

TEST_F(MixRender, EffectsRunInIndexOrderAndBothLayersShareAClipsFrame) {
  setPlaylist(0, "fx", {clips.solid("a.mp4", 160, 90, 8, 25, {200, 100, 50})});
  startMix();
  press(OF_KEY_TAB);
  // Invert then red only: (255 - R, 0, 0); the other order would give (255 - R, 255, 255).
  press('q');
  press(OF_KEY_BACKSPACE);
  press('w');
  press('i');
  press(OF_KEY_BACKSPACE);
  const uint32_t seen = driver->rgb(640, 360);
  EXPECT_EQ(seen & 0xFFFF, 0u);
  EXPECT_NEAR(int(seen >> 16), 255 - 200, 8);

  // The same clip on both layers with invert on both: layer 1 gets the frame layer 0
  // already inverted, and inverts it back; added, every channel makes 255.
  press(OF_KEY_BACKSPACE);  // red off again
  press(OF_KEY_UP);
  press('q');
  press(OF_KEY_BACKSPACE);
  press('3');
  EXPECT_TRUE(near(driver->rgb(640, 360), {255, 255, 255}, kBlendSlack));
}

TEST_F(MixRender, ScrollOffsetIsKeptWhileOffAndANewMixStartsAtZero) {
  setPlaylist(0, "scroll", {clips.solid("a.mp4", 160, 90, 8, 25, {10, 20, 30})});
  startMix();
  const s_effect& scroll = app->mix->layerEffects[0][EFFECT_SCROLL];
  press('t');
  press('i', 1);  // right: one pixel a drawn frame
  press(OF_KEY_BACKSPACE, 1);
  EXPECT_EQ(scroll.offset, 0);  // switched on after this frame's draw
  driver->frame(3);
  EXPECT_EQ(scroll.offset, 3);
  press(OF_KEY_BACKSPACE, 5);
  EXPECT_EQ(scroll.offset, 4);  // one frame ran before the key: off from there on
  press(OF_KEY_BACKSPACE, 2);
  EXPECT_EQ(scroll.offset, 5);
  press(OF_KEY_ESC);
  press(OF_KEY_RETURN);
  EXPECT_EQ(scroll.offset, 0);
  EXPECT_EQ(scroll.isOn, 0);
}

TEST_F(MixRender, OverlayShowsTheStateAtItsPlaces) {
  const std::string clip = clips.solid("a.mp4", 160, 90, 8, 25, {40, 60, 200});
  setPlaylist(0, "twelve", std::vector<std::string>(12, clip));
  startMix();
  const uint32_t video = driver->rgb(640, 100);
  ASSERT_TRUE(near(video, decoded(0), 0));

  // Blend box and its digits: '1' in green until another mode is chosen.
  EXPECT_EQ(driver->rgb(kOx + 119, kOy + 19), kBlack);
  EXPECT_EQ(driver->rgb(kOx + 120, kOy + 5), video);
  EXPECT_TRUE(any(kGreen, kOx + 68, kOy, 5, 14));
  EXPECT_TRUE(any(kGrey, kOx + 80, kOy, 5, 14));
  press('7');  // split: the same clip on both halves keeps the picture as it is
  EXPECT_FALSE(any(kGreen, kOx + 68, kOy, 5, 14));
  EXPECT_TRUE(any(kGreen, kOx + 108, kOy, 5, 14));

  // Active-layer mark: green centre, black ring, on layer 0's row then layer 1's.
  EXPECT_EQ(driver->rgb(kOx - 14, kOy + 40), kGreen);
  EXPECT_EQ(driver->rgb(kOx - 14 + 7, kOy + 40), kBlack);
  EXPECT_EQ(driver->rgb(kOx - 14, kOy + 120), video);

  for (int layer = 0; layer < 2; layer++) {
    SCOPED_TRACE(layer);
    const int top = kOy + 30 + 80 * layer;
    for (int e = 0; e < 6; e++) {
      EXPECT_EQ(driver->rgb(kOx + 110 * e, top + 19), kBlack);
      EXPECT_EQ(driver->rgb(kOx + 110 * e + 99, top + 19), kBlack);
      EXPECT_EQ(driver->rgb(kOx + 110 * e + 100, top + 10), video);
      EXPECT_TRUE(any(kGrey, kOx + 110 * e + 5, top + 4, 30, 10)) << "label of effect " << e;
      EXPECT_FALSE(any(kGreen, kOx + 110 * e + 5, top + 4, 30, 10));
    }
    // Selected-effect bar above effect 0 in both rows.
    EXPECT_EQ(driver->rgb(kOx + 50, top - 2), kGreen);
    EXPECT_EQ(driver->rgb(kOx + 99, top - 1), kGreen);
    EXPECT_EQ(driver->rgb(kOx + 150, top - 1), video);
    // Invert: no preset squares. Threshold (two presets): u at x 630, i at x 640, u current.
    EXPECT_EQ(driver->rgb(kOx + 95, top + 13), kBlack);
    EXPECT_EQ(driver->rgb(kOx + 630, top + 13), kWhite);
    EXPECT_EQ(driver->rgb(kOx + 640, top + 13), kGrey);
    EXPECT_EQ(driver->rgb(kOx + 629, top + 13), kBlack);
    // Glitch (three presets): squares at 110 * 2 + 70, 80, 90.
    EXPECT_EQ(driver->rgb(kOx + 290, top + 6), kWhite);
    EXPECT_EQ(driver->rgb(kOx + 300 + 7, top + 6), kGrey);
  }

  // Clip strip: clip 0 on both layers, bars above and below; cells 0..9 whole, the left
  // 24 pixels of cell 10, nothing of cell 11.
  EXPECT_EQ(driver->rgb(kOx + 50, kOy + 58), kGreen);
  EXPECT_EQ(driver->rgb(kOx + 50, kOy + 101), kGreen);
  EXPECT_EQ(driver->rgb(kOx + 150, kOy + 58), video);
  EXPECT_EQ(driver->rgb(kOx + 900 + 94, kOy + 99), kBlack);
  EXPECT_EQ(driver->rgb(kOx + 995, kOy + 99), video);
  EXPECT_EQ(driver->rgb(kOx + 1023, kOy + 99), kBlack);
  EXPECT_EQ(driver->rgb(kOx + 1024, kOy + 99), video);
  EXPECT_EQ(driver->rgb(kOx + 1150, kOy + 99), video);

  // Effects on, presets, selection and the active layer.
  press('r');                // mirror selected
  press(OF_KEY_BACKSPACE);  // and on, on layer 0
  press('p');
  press(OF_KEY_DOWN);       // layer 1 active
  press('y');
  press('i');               // threshold preset 1 on layer 1
  press(OF_KEY_LEFT);       // layer 1 shows clip 11
  const int top0 = kOy + 30, top1 = kOy + 110;
  EXPECT_TRUE(any(kGreen, kOx + 330 + 5, top0 + 4, 30, 10));
  EXPECT_FALSE(any(kGreen, kOx + 330 + 5, top1 + 4, 30, 10));
  EXPECT_EQ(driver->rgb(kOx + 330 + 90, top0 + 13), kWhite);  // mirror p
  EXPECT_EQ(driver->rgb(kOx + 330 + 60, top0 + 13), kGrey);   // mirror u
  EXPECT_EQ(driver->rgb(kOx + 640, top1 + 13), kWhite);
  EXPECT_EQ(driver->rgb(kOx + 630, top1 + 13), kGrey);
  EXPECT_EQ(driver->rgb(kOx + 550 + 50, top0 - 2), kGreen);   // threshold selected, both rows
  EXPECT_EQ(driver->rgb(kOx + 550 + 50, top1 - 2), kGreen);
  EXPECT_EQ(driver->rgb(kOx + 50, top1 - 2), video);
  EXPECT_EQ(driver->rgb(kOx - 14, kOy + 120), kGreen);
  EXPECT_EQ(driver->rgb(kOx - 14, kOy + 40), video);
  EXPECT_EQ(driver->rgb(kOx + 50, kOy + 58), kGreen);
  EXPECT_EQ(driver->rgb(kOx + 50, kOy + 101), video);
  EXPECT_EQ(driver->rgb(kOx + 1100 + 50, kOy + 101), kGreen);  // past the buffer, still drawn

  // Progress bars: position x 95 / 100 pixels wide, white, on the clips of the layers.
  // The clips play in real time: wait for a frame drawn while neither position moved.
  auto position = [&](int clip) { return app->movies[clip]->getPosition(); };
  ASSERT_TRUE(eventually([&] {
    const int p0 = position(0), p11 = position(11);
    driver->frame();
    return p0 > 0 && p11 > 0 && p0 == position(0) && p11 == position(11);
  }));
  auto progressWidth = [&](int cell) {
    int w = 0;
    while (driver->rgb(kOx + 100 * cell + w, kOy + 65) == kWhite) w++;
    return w;
  };
  EXPECT_EQ(progressWidth(0), app->movies[0]->getPosition() * 95 / 100);
  EXPECT_EQ(progressWidth(11), app->movies[11]->getPosition() * 95 / 100);
  EXPECT_GT(progressWidth(0), 0);

  // Tab: nothing over the video; Tab again: back.
  press(OF_KEY_TAB);
  EXPECT_EQ(app->mix->showUI, 0);
  for (uint32_t c : region(0, kOy - 10, 1280, 150)) ASSERT_EQ(c, video);
  press(OF_KEY_TAB);
  EXPECT_EQ(driver->rgb(kOx + 119, kOy + 19), kBlack);
}

TEST_F(MixRender, ChooserListsThePlaylistsCentredInThePanel) {
  const std::string clip = clips.solid("a.mp4", 160, 90, 8, 25, {200, 40, 40});
  setPlaylist(0, "first", {clip});
  startMix();
  press(OF_KEY_TAB);  // the chooser shows whatever showUI is
  press(OF_KEY_ESC);  // the chooser over the running mix
  ASSERT_EQ(app->mix->isMixing, 0);
  const uint32_t video = driver->rgb(640, 100);
  ASSERT_NE(video, kBlack);

  for (int n : {0, 3, 35}) {
    SCOPED_TRACE(n);
    app->playlist->nbFamilles = n;
    for (int i = 1; i < n; i++) setPlaylist(i, "list" + std::to_string(i), {clip, clip});
    driver->frame();
    const int h = 20 * (n + 1), top = (720 - h) / 2;
    EXPECT_EQ(driver->rgb(30, top), kBlack);
    EXPECT_EQ(driver->rgb(279, top + h - 1), kBlack);
    EXPECT_EQ(driver->rgb(29, top + h / 2), video);
    EXPECT_EQ(driver->rgb(280, top + h / 2), video);
    if (top > 0) {
      EXPECT_EQ(driver->rgb(100, top - 1), video);
      EXPECT_EQ(driver->rgb(100, top + h), video);
    }
    if (n == 0) {
      EXPECT_FALSE(any(kWhite, 30, top, 250, h));
      continue;
    }
    // Row 0 (selected) in white, row 1 in dim grey: names from x 42, counts from x 250.
    EXPECT_TRUE(any(kWhite, 42, top + 14, 60, 16));
    EXPECT_TRUE(any(kWhite, 250, top + 14, 20, 16));
    EXPECT_FALSE(any(kWhite, 30, top, 11, h));
    EXPECT_TRUE(any(kDim, 42, top + 34, 60, 16));
    EXPECT_TRUE(any(kDim, 250, top + 34, 20, 16));
  }
  press(OF_KEY_DOWN);
  EXPECT_EQ(app->mix->selectedFamille, 1);
  const int top = 0;
  EXPECT_TRUE(any(kWhite, 42, top + 34, 60, 16));
  EXPECT_FALSE(any(kWhite, 42, top + 14, 60, 16));
}

}  // namespace
