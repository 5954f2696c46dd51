#pragma once
// Internal to the toolkit layer: the drawing state shared by the renderer and the
// drawing calls (main thread only).
#include "ofConstants.h"

namespace ofGraphicsState {

struct Color {
  float r, g, b, a;
};
struct Translation {
  float x, y;
};

const Color& color();
void setColor(int r, int g, int b, int a);
// Puts back a colour read with color().
void restoreColor(const Color& c);
const Color& background();
void setBackground(int r, int g, int b, int a);

const Translation& translation();
void setTranslation(float x, float y);
void pushMatrix();
void popMatrix();

// The blend mode later draws are made with; the renderer brings GL to it when it draws.
ofBlendMode blendMode();
void setBlendMode(ofBlendMode mode);

// What every frame starts with: colour white, alpha blending, no translation.
void resetForFrame();

}  // namespace ofGraphicsState
