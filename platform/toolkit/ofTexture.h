#pragma once
// A GL texture drawn stretched to a rectangle, tinted by the current colour.
#include "ofConstants.h"

class ofTexture {
public:
  ofTexture() = default;
  ~ofTexture();
  ofTexture(const ofTexture&) = delete;
  ofTexture& operator=(const ofTexture&) = delete;
  ofTexture(ofTexture&& other) noexcept;
  ofTexture& operator=(ofTexture&& other) noexcept;

  // internalFormat is GL_RGB or GL_RGBA. The filter set by setTextureMinMagFilter
  // holds for this and every later allocation.
  void allocate(int width, int height, int internalFormat);
  bool isAllocated() const { return id_ != 0; }
  float getWidth() const { return static_cast<float>(width_); }
  float getHeight() const { return static_cast<float>(height_); }
  int getInternalFormat() const { return format_; }
  void clear();

  // Replaces the content with width x height pixels of glFormat (GL_RGB or GL_RGBA),
  // top row first. Reallocates when the size or the format differs from the allocation.
  void loadData(const unsigned char* data, int width, int height, int glFormat);

  void setTextureMinMagFilter(int minFilter, int magFilter);

  void draw(float x, float y) const;
  void draw(float x, float y, float w, float h) const;
  // Draws the w x h region at (sx, sy) of the texture unscaled at (x, y).
  void drawSubsection(float x, float y, float w, float h, float sx, float sy) const;

  unsigned int getTextureId() const { return id_; }

private:
  unsigned int id_ = 0;
  int width_ = 0, height_ = 0;
  int format_ = 0;
  int minFilter_ = GL_LINEAR, magFilter_ = GL_LINEAR;
};
