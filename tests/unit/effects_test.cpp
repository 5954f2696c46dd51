// The mix's pixel effects on small known frames.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>
#include "effects.h"
#include "ofUtils.h"

namespace {

struct Px {
  int r, g, b, a;
  bool operator==(const Px& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

std::ostream& operator<<(std::ostream& out, const Px& p) {
  return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

// A width x height RGBA frame of exactly its size, so that the sanitizer build catches
// any byte read or written outside it.
struct Frame {
  int width, height;
  std::vector<unsigned char> bytes;
  Frame(int w, int h) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4) {}
  Frame(int w, int h, const std::function<Px(int, int)>& paint) : Frame(w, h) {
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) set(x, y, paint(x, y));
  }
  unsigned char* data() { return bytes.data(); }
  Px at(int x, int y) const {
    const unsigned char* p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  void set(int x, int y, Px v) {
    unsigned char* p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
    p[0] = v.r, p[1] = v.g, p[2] = v.b, p[3] = v.a;
  }
};

// Every pixel its own: the column in R and G, the row in B, alpha 7.
Px tagged(int x, int y) { return {x & 0xFF, x >> 8, y & 0xFF, 7}; }
int columnOf(const Px& p) { return p.r | (p.g << 8); }

// Runs check with the per-pixel loops in each form this build and processor have: the
// generic one, the baseline instructions' and the wider ones', which are left on as the
// program starts with them.
void withEachLoopWidth(const std::function<void()>& check) {
  struct Form {
    PixelLoops form;
    const char* name;
  } forms[] = {{kGenericPixelLoops, "generic loops"}, {kBaselinePixelLoops, "baseline loops"},
               {kWidePixelLoops, "wide loops"}};
  for (const Form& f : forms) {
    if (usePixelLoops(f.form) != f.form) continue;
    SCOPED_TRACE(f.name);
    check();
  }
  usePixelLoops(kWidePixelLoops);
}

}  // namespace

TEST(Effects, PerPixelPresetsFollowTheirArithmetic) {
  using Apply = std::function<void(Frame&)>;
  const Apply invert = [](Frame& f) { invertFrame(f.data(), f.width, f.height); };
  auto colorize = [](int preset) -> Apply { return [=](Frame& f) { colorizeFrame(f.data(), f.width, f.height, preset); }; };
  auto threshold = [](int preset) -> Apply { return [=](Frame& f) { thresholdFrame(f.data(), f.width, f.height, preset); }; };
  struct Case {
    const char* what;
    Apply apply;
    Px in, out;
  } cases[] = {
      {"invert", invert, {0, 128, 255, 7}, {255, 127, 0, 7}},
      {"invert", invert, {1, 2, 3, 255}, {254, 253, 252, 255}},
      {"gray 764 / 3 truncates", colorize(COLORIZE_GRAY), {255, 255, 254, 9}, {254, 254, 254, 9}},
      {"gray", colorize(COLORIZE_GRAY), {10, 20, 32, 0}, {20, 20, 20, 0}},
      {"gray of white", colorize(COLORIZE_GRAY), {255, 255, 255, 255}, {255, 255, 255, 255}},
      {"gray", colorize(COLORIZE_GRAY), {1, 1, 0, 3}, {0, 0, 0, 3}},
      {"red", colorize(COLORIZE_RED), {10, 20, 30, 40}, {10, 0, 0, 40}},
      {"green", colorize(COLORIZE_GREEN), {10, 20, 30, 40}, {0, 20, 0, 40}},
      {"yellow", colorize(COLORIZE_YELLOW), {10, 21, 30, 40}, {15, 15, 0, 40}},
      {"yellow", colorize(COLORIZE_YELLOW), {255, 254, 9, 1}, {254, 254, 0, 1}},
      {"two levels, sum 386", threshold(THRESHOLD_TWO_LEVELS), {128, 128, 130, 50}, {0, 0, 0, 50}},
      {"two levels, sum 387", threshold(THRESHOLD_TWO_LEVELS), {129, 128, 130, 50}, {255, 255, 255, 50}},
      {"two levels, sum 384", threshold(THRESHOLD_TWO_LEVELS), {128, 128, 128, 0}, {0, 0, 0, 0}},
      {"three levels, mean 85", threshold(THRESHOLD_THREE_LEVELS), {85, 86, 86, 5}, {0, 0, 0, 5}},
      {"three levels, mean 86", threshold(THRESHOLD_THREE_LEVELS), {86, 86, 86, 5}, {128, 128, 128, 5}},
      {"three levels, mean 170", threshold(THRESHOLD_THREE_LEVELS), {170, 170, 172, 5}, {128, 128, 128, 5}},
      {"three levels, mean 171", threshold(THRESHOLD_THREE_LEVELS), {171, 171, 171, 5}, {255, 255, 255, 5}},
      {"three levels, black", threshold(THRESHOLD_THREE_LEVELS), {0, 0, 0, 255}, {0, 0, 0, 255}},
  };
  // Each case in frames of 1 to 41 pixels (whole groups of four, eight and thirty-two,
  // and the rest), beside a different pixel so that neighbours cannot leak into each other.
  withEachLoopWidth([&] {
    for (const Case& c : cases) {
      for (int width = 1; width <= 41; width++) {
        SCOPED_TRACE(testing::Message() << c.what << " " << c.in << ", width " << width);
        Frame f(width, 1, [&](int x, int) { return x % 2 ? Px{1, 2, 3, 4} : c.in; });
        Frame single(1, 1, [](int, int) { return Px{1, 2, 3, 4}; });
        c.apply(single);
        c.apply(f);
        for (int x = 0; x < width; x++) ASSERT_EQ(f.at(x, 0), x % 2 ? single.at(0, 0) : c.out) << "x " << x;
      }
    }
  });
}

TEST(Effects, GrayAndThresholdsHoldForEverySum) {
  // One pixel for every sum of R, G and B from 0 to 765.
  auto pixelOfSum = [](int x, int) {
    return Px{std::min(255, x), std::max(0, std::min(255, x - 255)), std::max(0, x - 510), 255};
  };
  withEachLoopWidth([&] {
    Frame gray(766, 1, pixelOfSum), two(766, 1, pixelOfSum), three(766, 1, pixelOfSum);
    colorizeFrame(gray.data(), 766, 1, COLORIZE_GRAY);
    thresholdFrame(two.data(), 766, 1, THRESHOLD_TWO_LEVELS);
    thresholdFrame(three.data(), 766, 1, THRESHOLD_THREE_LEVELS);
    for (int sum = 0; sum <= 765; sum++) {
      const int mean = sum / 3, level = mean > 170 ? 255 : mean > 85 ? 128 : 0, binary = sum > 386 ? 255 : 0;
      ASSERT_EQ(gray.at(sum, 0), (Px{mean, mean, mean, 255})) << sum;
      ASSERT_EQ(two.at(sum, 0), (Px{binary, binary, binary, 255})) << sum;
      ASSERT_EQ(three.at(sum, 0), (Px{level, level, level, 255})) << sum;
    }
  });
}

TEST(Effects, MirrorReplacesOneHalfByTheOtherReversed) {
  struct Case {
    int width, height, preset;
  } cases[] = {
      {640, 360, MIRROR_LEFT_RIGHT}, {640, 360, MIRROR_RIGHT_LEFT}, {640, 360, MIRROR_BOTTOM_UP},
      {640, 360, MIRROR_TOP_DOWN},   {11, 5, MIRROR_LEFT_RIGHT},    {11, 5, MIRROR_RIGHT_LEFT},
      {11, 5, MIRROR_BOTTOM_UP},     {11, 5, MIRROR_TOP_DOWN},      {1, 1, MIRROR_LEFT_RIGHT},
      {2, 1, MIRROR_RIGHT_LEFT},     {1, 2, MIRROR_TOP_DOWN},       {9, 3, MIRROR_RIGHT_LEFT},
      {29, 2, MIRROR_LEFT_RIGHT},    {29, 2, MIRROR_RIGHT_LEFT},    {38, 1, MIRROR_RIGHT_LEFT},
  };
  withEachLoopWidth([&] {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " preset " << c.preset);
      const int hw = c.width / 2, hh = c.height / 2;
      // A distinct alpha per pixel, to see that column mirrors keep it and row mirrors carry it.
      auto paint = [](int x, int y) { return Px{x & 0xFF, x >> 8, y & 0xFF, (x * 7 + y * 3) & 0xFF}; };
      Frame f(c.width, c.height, paint);
      mirrorFrame(f.data(), c.width, c.height, c.preset);
      for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++) {
          Px want = paint(x, y);
          // Pixel hw + k takes pixel hw - 1 - k and pixel k takes pixel W - 1 - k (colour
          // only), for k < hw; rows i < hh take row H - 1 - i, rows j >= hh row H - 1 - j.
          int from = -1;
          if (c.preset == MIRROR_LEFT_RIGHT && x >= hw && x < 2 * hw) from = 2 * hw - 1 - x;
          if (c.preset == MIRROR_RIGHT_LEFT && x < hw) from = c.width - 1 - x;
          if (from >= 0) {
            const Px source = paint(from, y);
            want = {source.r, source.g, source.b, want.a};
          }
          if ((c.preset == MIRROR_BOTTOM_UP && y < hh) || (c.preset == MIRROR_TOP_DOWN && y >= hh))
            want = paint(x, c.height - 1 - y);
          ASSERT_EQ(f.at(x, y), want) << "(" << x << ", " << y << ")";
        }
    }
  });
  // On a 640 x 360 clip the replaced ranges are columns 320..639 / 0..319 and rows
  // 0..179 / 180..359: spot the edges.
  Frame f(640, 360, tagged);
  mirrorFrame(f.data(), 640, 360, MIRROR_LEFT_RIGHT);
  EXPECT_EQ(columnOf(f.at(319, 0)), 319);
  EXPECT_EQ(columnOf(f.at(320, 0)), 319);
  EXPECT_EQ(columnOf(f.at(639, 0)), 0);
  Frame g(640, 360, tagged);
  mirrorFrame(g.data(), 640, 360, MIRROR_BOTTOM_UP);
  EXPECT_EQ(g.at(5, 0), tagged(5, 359));
  EXPECT_EQ(g.at(5, 179), tagged(5, 180));
  EXPECT_EQ(g.at(5, 180), tagged(5, 180));
}

TEST(Effects, BandShiftRotatesEightRowBandsByAWalkOfEights) {
  const unsigned seed = 1234;
  // The draws the walk takes: s = 8 r(5), then per band t = r(100), up when t > 50.
  ofSeedRandom(seed);
  std::vector<int> expected;
  int s = 8 * (std::rand() % 5);
  for (int band = 0; band < 45; band++) {
    s += std::rand() % 100 > 50 ? 8 : -8;
    s = std::max(0, std::min(40, s));
    expected.push_back(s);
  }

  // 640 x 360, and a frame whose rows and bands do not come out even.
  for (auto [width, height] : {std::pair{640, 360}, std::pair{643, 363}}) {
    SCOPED_TRACE(testing::Message() << width << " x " << height);
    Frame f(width, height, tagged);
    std::vector<unsigned char> scratch;
    ofSeedRandom(seed);
    glitchFrame(f.data(), width, height, GLITCH_BAND_SHIFT, scratch);
    std::set<int> seen;
    for (int band = 0; band < 45; band++) {
      const int shift = columnOf(f.at(0, band * 8)) == 0 ? 0 : width - columnOf(f.at(0, band * 8));
      EXPECT_EQ(shift, expected[band]) << "band " << band;
      seen.insert(shift);
      if (band > 0) {
        const int prev = expected[band - 1];
        EXPECT_TRUE(std::abs(shift - prev) == 8 || (shift == prev && (shift == 0 || shift == 40)))
            << "band " << band << ": " << prev << " then " << shift;
      }
      for (int y = band * 8; y < band * 8 + 8; y++)
        for (int x = 0; x < width; x++) {
          const Px p = f.at(x, y);
          ASSERT_EQ(columnOf(p), (x - shift + width) % width) << "(" << x << ", " << y << ")";
          ASSERT_EQ(p.b, y & 0xFF);
          ASSERT_EQ(p.a, 255);
        }
    }
    EXPECT_GT(seen.size(), 1u);
    // Rows below the last whole band stay as they were.
    for (int y = 360; y < height; y++)
      for (int x = 0; x < width; x++) ASSERT_EQ(f.at(x, y), tagged(x, y));
  }
}

TEST(Effects, BlockSmearLaysRunsOfTheUnalteredBlockCutAtTheEnd) {
  // A frame whose every 8-pixel group is distinct, smeared with known draws, then
  // checked against the rule: each block row lays k + 2 copies of the frame's own 8
  // pixels from the block's left edge on, running on into the next row, and a block
  // stops at the first row whose run would reach the end of the frame.
  for (int w : {40, 64, 640}) {
    const int h = w == 640 ? 360 : 16;
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    const size_t n = static_cast<size_t>(w) * h;
    Frame original(w, h, [&](int x, int y) { return Px{x & 0xFF, (x >> 8) | (y << 2 & 0xFC), y >> 6, 200}; });
    Frame expected = original;
    ofSeedRandom(99);
    bool wrapped = false, cut = false;
    for (int block = 0; block < 200; block++) {
      const int bx = 8 * (std::rand() % (w / 8));
      const int by = 8 * (std::rand() % (h / 8));
      const int k = std::rand() % 20;
      size_t p = static_cast<size_t>(by) * w + bx;
      for (int row = 0; row < 8; row++, p += w) {
        const size_t run = 8 * static_cast<size_t>(k + 2);
        if (p + run >= n) {
          cut = true;
          break;
        }
        if ((p % w) + run > static_cast<size_t>(w)) wrapped = true;
        for (size_t q = 0; q < run; q++)
          std::copy_n(&original.bytes[(p + q % 8) * 4], 4, &expected.bytes[(p + q) * 4]);
      }
    }
    EXPECT_TRUE(wrapped);
    EXPECT_TRUE(cut);
    Frame f = original;
    std::vector<unsigned char> scratch;
    ofSeedRandom(99);
    glitchFrame(f.data(), w, h, GLITCH_BLOCK_SMEAR, scratch);
    EXPECT_TRUE(f.bytes == expected.bytes);
  }
}

TEST(Effects, GrayBandsCopyRedIntoGreenAndBlueOverEightRows) {
  for (int w : {640, 45}) {
    const int h = 40;
    SCOPED_TRACE(w);
    ofSeedRandom(7);
    std::set<int> bandTops;
    for (int band = 0; band < 20; band++) bandTops.insert(8 * (std::rand() % (h / 8)));
    Frame f(w, h, [](int x, int y) { return Px{(x + y) & 0xFF, 1, 2, 77}; });
    std::vector<unsigned char> scratch;
    ofSeedRandom(7);
    glitchFrame(f.data(), w, h, GLITCH_GRAY_BANDS, scratch);
    const int columns = 8 * (w / 8);
    for (int y = 0; y < h; y++) {
      const bool inBand = bandTops.count(y / 8 * 8) > 0;
      // The frame's last row is left: its test would reach the end of the frame.
      const bool stopped = static_cast<size_t>(y) * w + columns >= static_cast<size_t>(w) * h;
      for (int x = 0; x < w; x++) {
        const int red = (x + y) & 0xFF;
        const bool gray = inBand && !stopped && x < columns;
        ASSERT_EQ(f.at(x, y), (Px{red, gray ? red : 1, gray ? red : 2, 77})) << "(" << x << ", " << y << ")";
      }
    }
  }
}

TEST(Effects, ScrollStepsItsOffsetAndMovesThePictureThere) {
  struct Case {
    const char* what;
    int width, height, preset, before, after;
  } cases[] = {
      {"right", 1280, 720, SCROLL_RIGHT, 999, 1000},
      {"left after a wider clip: 999 is past the width", 640, 360, SCROLL_LEFT, 1000, 0},
      {"left from 0 wraps to the last column", 640, 360, SCROLL_LEFT, 0, 639},
      {"right wraps to 0", 640, 360, SCROLL_RIGHT, 639, 0},
      {"right", 640, 360, SCROLL_RIGHT, 9, 10},
      {"up from 0 stands one row higher", 640, 360, SCROLL_UP, 0, 359},
      {"up", 640, 360, SCROLL_UP, 5, 4},
      {"up from past the height", 640, 360, SCROLL_UP, 1000, 0},
      {"down wraps to 0", 640, 360, SCROLL_DOWN, 359, 0},
      {"down", 16, 9, SCROLL_DOWN, 3, 4},
      {"down to half the height", 16, 8, SCROLL_DOWN, 3, 4},
      {"one row", 5, 1, SCROLL_UP, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f(c.width, c.height, tagged);
    std::vector<unsigned char> scratch;
    int offset = c.before;
    scrollFrame(f.data(), c.width, c.height, c.preset, offset, scratch);
    EXPECT_EQ(offset, c.after);
    const bool vertical = c.preset == SCROLL_UP || c.preset == SCROLL_DOWN;
    for (int y = 0; y < c.height; y++)
      for (int x = 0; x < c.width; x++) {
        const Px want = vertical ? tagged(x, (y - offset + c.height) % c.height)
                                 : tagged((x - offset + c.width) % c.width, y);
        ASSERT_EQ(f.at(x, y), want) << "(" << x << ", " << y << ")";
      }
  }
  // Up from 0 on a 360-row clip: the top row shows at the bottom.
  Frame f(640, 360, tagged);
  std::vector<unsigned char> scratch;
  int offset = 0;
  scrollFrame(f.data(), 640, 360, SCROLL_UP, offset, scratch);
  EXPECT_EQ(f.at(3, 359), tagged(3, 0));
  EXPECT_EQ(f.at(3, 0), tagged(3, 1));
}

TEST(Effects, TinyAndEmptyFramesAreSafeAndGlitchLeavesThemAlone) {
  // Every preset of every effect on frames down to nothing; a frame larger than the
  // scratch copy's last use comes last, so the copy has to grow.
  const std::pair<int, int> sizes[] = {{0, 0}, {0, 5}, {5, 0}, {1, 1}, {3, 2}, {39, 8}, {40, 7}, {7, 1}, {40, 8}, {41, 9}};
  std::vector<unsigned char> scratch;
  ofSeedRandom(3);
  for (auto [w, h] : sizes) {
    for (int effect = 0; effect < EFFECT_COUNT; effect++)
      for (int preset = 0; preset < 4; preset++) {
        SCOPED_TRACE(testing::Message() << w << " x " << h << " effect " << effect << " preset " << preset);
        Frame f(w, h, tagged);
        int offset = 2;
        switch (effect) {
          case EFFECT_INVERT: invertFrame(f.data(), w, h); break;
          case EFFECT_COLORIZE: colorizeFrame(f.data(), w, h, preset); break;
          case EFFECT_GLITCH: glitchFrame(f.data(), w, h, preset, scratch); break;
          case EFFECT_MIRROR: mirrorFrame(f.data(), w, h, preset); break;
          case EFFECT_SCROLL: scrollFrame(f.data(), w, h, preset, offset, scratch); break;
          case EFFECT_THRESHOLD: thresholdFrame(f.data(), w, h, preset); break;
        }
        if (effect == EFFECT_GLITCH && (w < 40 || h < 8)) {
          EXPECT_TRUE(f.bytes == Frame(w, h, tagged).bytes);
        }
        if (effect == EFFECT_SCROLL && w > 0 && h > 0) {
          EXPECT_GE(offset, 0);
          EXPECT_LT(offset, preset == SCROLL_UP || preset == SCROLL_DOWN ? h : w);
        }
      }
  }
}
