/*
 * Compares a read-back 0xRRGGBB pixel with an expected clip colour one channel at a time. On
 * failure the message gives all three seen values, all three wanted values and the slack.
 */
#include "pixels.h"
#include <cstdlib>

::testing::AssertionResult near(uint32_t seen, ClipColour want, int slack) {
  // Splits the packed pixel into channels, for example 0x1080FF into (16, 128, 255).
  const int s[3] = {int(seen >> 16 & 0xFF), int(seen >> 8 & 0xFF), int(seen & 0xFF)};
  if (std::abs(s[0] - want.r) <= slack && std::abs(s[1] - want.g) <= slack && std::abs(s[2] - want.b) <= slack)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "seen (" << s[0] << ", " << s[1] << ", " << s[2] << "), expected ("
                                       << want.r << ", " << want.g << ", " << want.b << ") within " << slack;
}
