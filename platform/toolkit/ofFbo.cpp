#include "ofFbo.h"
#include <vector>
#include "ofGraphicsState.h"
#include "ofRenderer.h"

namespace {
// Targets to return to at end(): begin() calls may nest.
std::vector<ofRenderer::Target> savedTargets;
}

ofFbo::~ofFbo() {
  if (fbo_ == 0 || !ofRenderer::isReady()) return;
  ofRenderer::flush();
  glDeleteFramebuffers(1, &fbo_);
}

void ofFbo::allocate(int width, int height, int internalFormat, int) {
  if (!ofRenderer::isReady()) return;
  ofRenderer::flush();
  if (fbo_ != 0) glDeleteFramebuffers(1, &fbo_);
  fbo_ = 0;
  texture_.allocate(width, height, internalFormat);
  if (!texture_.isAllocated()) return;
  ofRenderer::Target previous = ofRenderer::currentTarget();
  glGenFramebuffers(1, &fbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_.getTextureId(), 0);
  width_ = width;
  height_ = height;
  // A new buffer starts transparent black rather than with undefined content.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, previous.fbo);
}

void ofFbo::begin(bool setupScreen) {
  if (fbo_ == 0) return;
  ofRenderer::Target previous = ofRenderer::currentTarget();
  savedTargets.push_back(previous);
  ofGraphicsState::pushMatrix();
  float tx = setupScreen ? 0 : previous.translateX, ty = setupScreen ? 0 : previous.translateY;
  ofRenderer::setTarget(ofRenderer::Target{fbo_, width_, height_, tx, ty});
}

void ofFbo::end() {
  if (fbo_ == 0 || savedTargets.empty()) return;
  ofRenderer::Target previous = savedTargets.back();
  savedTargets.pop_back();
  ofRenderer::setTarget(previous);
  ofGraphicsState::popMatrix();
}

void ofFbo::draw(float x, float y) const {
  // What was drawn at the buffer's top sits at the texture's last row: draw it flipped
  // so it comes out upright.
  if (fbo_ != 0) ofRenderer::drawTexturedQuad(texture_.getTextureId(), x, y, getWidth(), getHeight(), 0, 1, 1, 0);
}
