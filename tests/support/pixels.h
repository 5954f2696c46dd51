#pragma once
// Looking at pixels of a picture read back (a screenshot, the test driver's frame): any
// picture with rgb(x, y) giving 0xRRGGBB.
#include <gtest/gtest.h>
#include <cstdint>
#include <set>
#include <utility>
#include "clips.h"

// The coding error of a flat colour through H.264 and back, per channel.
constexpr int kCodingSlack = 12;

// Whether seen (0xRRGGBB) is within slack of want on each channel.
::testing::AssertionResult near(uint32_t seen, ClipColour want, int slack = kCodingSlack);

// The positions of the pixels of one colour inside a region of a picture.
template <class Picture>
std::set<std::pair<int, int>> pixelsOf(const Picture& picture, uint32_t colour, int x, int y, int w, int h) {
  std::set<std::pair<int, int>> found;
  for (int py = y; py < y + h; py++)
    for (int px = x; px < x + w; px++)
      if (picture.rgb(px, py) == colour) found.insert({px, py});
  return found;
}
