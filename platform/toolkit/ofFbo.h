#pragma once
// An off-screen drawing target with an RGBA colour texture.
#include "ofConstants.h"
#include "ofTexture.h"

class ofFbo {
public:
  ofFbo() = default;
  ~ofFbo();
  ofFbo(const ofFbo&) = delete;
  ofFbo& operator=(const ofFbo&) = delete;

  void allocate(int width, int height, int internalFormat = GL_RGBA, int numSamples = 0);
  bool isAllocated() const { return fbo_ != 0; }
  float getWidth() const { return static_cast<float>(width_); }
  float getHeight() const { return static_cast<float>(height_); }

  // Draws into the buffer with a projection of its own size, origin top-left,
  // until end() restores the previous target.
  void begin(bool setupScreen = true);
  void end();

  // Draws the buffer upright at its own size, tinted by the current colour.
  void draw(float x, float y) const;

private:
  unsigned int fbo_ = 0;
  ofTexture texture_;
  int width_ = 0, height_ = 0;
};
