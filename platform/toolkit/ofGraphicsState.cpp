/*
 * Holds the current colour, background, translation with its push stack, and blend mode as
 * file-level state that the setters change and the renderer reads; resetForFrame puts all but the
 * background back to the start values.
 */
#include "ofGraphicsState.h"
#include <vector>

namespace ofGraphicsState {
namespace {
// What every frame starts drawing with: white, alpha blending on.
constexpr Color kStartColor{1, 1, 1, 1};
constexpr ofBlendMode kStartBlendMode = OF_BLENDMODE_ALPHA;
Color current = kStartColor;
// Starts light grey, 0.8 in each channel; resetForFrame leaves it, so a background set once lasts
// across frames.
Color bg{0.8f, 0.8f, 0.8f, 1};
Translation translate{0, 0};
std::vector<Translation> stack;
ofBlendMode mode = kStartBlendMode;

Color fromBytes(int r, int g, int b, int a) { return Color{r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
}  // namespace

const Color& color() { return current; }
void setColor(int r, int g, int b, int a) { current = fromBytes(r, g, b, a); }
void restoreColor(const Color& c) { current = c; }
const Color& background() { return bg; }
void setBackground(int r, int g, int b, int a) { bg = fromBytes(r, g, b, a); }

const Translation& translation() { return translate; }
void setTranslation(float x, float y) { translate = Translation{x, y}; }

void pushMatrix() { stack.push_back(translate); }

void popMatrix() {
  // An unmatched pop keeps the current translation.
  if (stack.empty()) return;
  translate = stack.back();
  stack.pop_back();
}

ofBlendMode blendMode() { return mode; }
void setBlendMode(ofBlendMode m) { mode = m; }

void resetForFrame() {
  current = kStartColor;
  mode = kStartBlendMode;
  stack.clear();
  translate = Translation{0, 0};
}

}  // namespace ofGraphicsState
