// The program's headers, and the toolkit and kit headers they bring, keep the GL header
// out: the program draws only through the toolkit.
#include <gtest/gtest.h>
#include "button.h"
#include "help.h"
#include "home.h"
#include "midiInput.h"
#include "mix.h"
#include "movie.h"
#include "ofApp.h"
#include "options.h"
#include "playlist.h"
#include "ttf.h"

namespace {
#ifdef __gles2_gl2_h_
constexpr bool kGlHeaderIncluded = true;
#else
constexpr bool kGlHeaderIncluded = false;
#endif
}  // namespace

TEST(AppHeaders, BringNoGlHeaderYetTheGlValuesTheProgramPasses) {
  EXPECT_FALSE(kGlHeaderIncluded);
  // The values GL ES gives these names (the texture tests check that they work).
  EXPECT_EQ(GL_RGB, 0x1907);
  EXPECT_EQ(GL_RGBA, 0x1908);
  EXPECT_EQ(GL_NEAREST, 0x2600);
  EXPECT_EQ(GL_LINEAR, 0x2601);
}
