#pragma once
// Drawing state for a block: each guard sets its state when it is made and, when it
// goes, puts back what was in force before it, however the block is left. Guards nest
// as ofPushMatrix/ofPopMatrix do.
#include "ofConstants.h"

class ofFbo;

class ofScopedBlendMode {
public:
  explicit ofScopedBlendMode(ofBlendMode mode);
  ~ofScopedBlendMode();
  ofScopedBlendMode(const ofScopedBlendMode&) = delete;
  ofScopedBlendMode& operator=(const ofScopedBlendMode&) = delete;

private:
  ofBlendMode previous_;
};

class ofScopedColor {
public:
  explicit ofScopedColor(int hexColor);  // 0xRRGGBB, alpha 255, as ofSetHexColor
  ofScopedColor(int r, int g, int b, int a = 255);
  ~ofScopedColor();
  ofScopedColor(const ofScopedColor&) = delete;
  ofScopedColor& operator=(const ofScopedColor&) = delete;

private:
  float previous_[4];
};

// ofPushMatrix when made, ofPopMatrix when it goes.
class ofScopedMatrix {
public:
  ofScopedMatrix();
  ~ofScopedMatrix();
  ofScopedMatrix(const ofScopedMatrix&) = delete;
  ofScopedMatrix& operator=(const ofScopedMatrix&) = delete;
};

// Draws go into the frame buffer (fbo.begin) until the guard goes (fbo.end).
class ofScopedTarget {
public:
  explicit ofScopedTarget(ofFbo& fbo, bool setupScreen = true);
  ~ofScopedTarget();
  ofScopedTarget(const ofScopedTarget&) = delete;
  ofScopedTarget& operator=(const ofScopedTarget&) = delete;

private:
  ofFbo& fbo_;
};
