/*
 * Each guard reads the state it is about to change in its constructor and hands it back in its
 * destructor, through ofGraphicsState, the matrix stack or the frame buffer's begin and end.
 */
#include "ofScopedState.h"
#include "ofFbo.h"
#include "ofGraphics.h"
#include "ofGraphicsState.h"

ofScopedBlendMode::ofScopedBlendMode(ofBlendMode mode) : previous_(ofGraphicsState::blendMode()) {
  ofGraphicsState::setBlendMode(mode);
}
ofScopedBlendMode::~ofScopedBlendMode() { ofGraphicsState::setBlendMode(previous_); }

// Splits 0xRRGGBB into bytes, so 0xFF8000 gives 255, 128, 0 at alpha 255.
ofScopedColor::ofScopedColor(int hexColor)
    : ofScopedColor((hexColor >> 16) & 0xFF, (hexColor >> 8) & 0xFF, hexColor & 0xFF, 255) {}

// The colour in force is copied out before setColor replaces it, so the destructor can put it
// back.
ofScopedColor::ofScopedColor(int r, int g, int b, int a) {
  const ofGraphicsState::Color& c = ofGraphicsState::color();
  previous_[0] = c.r;
  previous_[1] = c.g;
  previous_[2] = c.b;
  previous_[3] = c.a;
  ofGraphicsState::setColor(r, g, b, a);
}
ofScopedColor::~ofScopedColor() {
  ofGraphicsState::restoreColor({previous_[0], previous_[1], previous_[2], previous_[3]});
}

ofScopedMatrix::ofScopedMatrix() { ofPushMatrix(); }
ofScopedMatrix::~ofScopedMatrix() { ofPopMatrix(); }

ofScopedTarget::ofScopedTarget(ofFbo& fbo, bool setupScreen) : fbo_(fbo) { fbo_.begin(setupScreen); }
ofScopedTarget::~ofScopedTarget() { fbo_.end(); }
