/*
 * Owns one GL texture name along with its size and format. allocate creates storage and loadData
 * fills it, reallocating when the size or format changes. Draws are queued through the renderer.
 * Every change binds through ofRenderer::bindTexture, so queued draws that use the old content are
 * sent first.
 */
#include "ofTexture.h"
#include <utility>
#include "ofRenderer.h"

ofTexture::~ofTexture() { clear(); }

// Members start at their defaults, so the move assignment's clear deletes nothing, and the swaps
// leave o with zeros and no texture to delete.
ofTexture::ofTexture(ofTexture&& o) noexcept { *this = std::move(o); }

ofTexture& ofTexture::operator=(ofTexture&& o) noexcept {
  if (this != &o) {
    // The texture this held is deleted first, so the swaps hand o an empty id and size.
    clear();
    std::swap(id_, o.id_);
    std::swap(width_, o.width_);
    std::swap(height_, o.height_);
    std::swap(format_, o.format_);
    // Filters are copied rather than swapped, so o keeps its own for later allocations.
    minFilter_ = o.minFilter_;
    magFilter_ = o.magFilter_;
  }
  return *this;
}

void ofTexture::allocate(int width, int height, int internalFormat) {
  // Refusing here returns before clear, so the texture held before stays as it was.
  if (!ofRenderer::isReady() || width <= 0 || height <= 0) return;
  clear();
  glGenTextures(1, &id_);
  ofRenderer::bindTexture(id_);
  // Sizes need not be powers of two: GL ES 2.0 then wants clamped edges and no mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter_);
  // Storage only: with a null pointer the content stays undefined until loadData writes it.
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, width, height, 0, internalFormat, GL_UNSIGNED_BYTE, nullptr);
  width_ = width;
  height_ = height;
  format_ = internalFormat;
}

void ofTexture::clear() {
  // When the renderer is not ready, the name is only forgotten here and is not deleted in GL.
  if (id_ != 0 && ofRenderer::isReady()) ofRenderer::deleteTexture(id_);
  id_ = 0;
  width_ = height_ = 0;
  format_ = 0;
}

void ofTexture::loadData(const unsigned char* data, int width, int height, int glFormat) {
  if (data == nullptr) return;
  if (!isAllocated() || width != width_ || height != height_ || glFormat != format_) {
    allocate(width, height, glFormat);
    // allocate may refuse, for a zero size or no renderer; then nothing is uploaded.
    if (!isAllocated()) return;
  }
  ofRenderer::bindTexture(id_);
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, glFormat, GL_UNSIGNED_BYTE, data);
}

void ofTexture::setTextureMinMagFilter(GLint minFilter, GLint magFilter) {
  minFilter_ = minFilter;
  magFilter_ = magFilter;
  // Filters set before allocation are stored and applied by the next allocate.
  if (!isAllocated()) return;
  ofRenderer::bindTexture(id_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter_);
}

void ofTexture::draw(float x, float y) const { draw(x, y, getWidth(), getHeight()); }

void ofTexture::draw(float x, float y, float w, float h) const {
  ofRenderer::drawTexturedQuad(id_, x, y, w, h, 0, 0, 1, 1);
}

void ofTexture::drawSubsection(float x, float y, float w, float h, float sx, float sy) const {
  if (!isAllocated()) return;
  float tw = getWidth(), th = getHeight();
  // Texture coordinates are pixel positions over the size: a 256 x 128 texture with sx 64 and w 32
  // gives s from 0.25 to 0.375.
  ofRenderer::drawTexturedQuad(id_, x, y, w, h, sx / tw, sy / th, (sx + w) / tw, (sy + h) / th);
}
