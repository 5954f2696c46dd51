/*
 * Runs an app through the loop's own frames on a fixed clock and keeps the last frame's RGBA
 * pixels in pixels_ for rgb and alpha to read. Input methods wrap a call on the app in a closure
 * that is queued for the main thread under this driver as its key, so the destructor can cancel
 * any closure that was never delivered.
 */
#include "ofTestDriver.h"
#include <vector>
#include <functional>
#include "ofAppLoop.h"
#include "ofAppRunner.h"
#include "ofRenderer.h"

namespace {
// Stands in for the app when a test draws by itself.
struct NoApp : ofBaseApp {};
}  // namespace

ofTestDriver::ofTestDriver(ofBaseApp* app, int width, int height) : app_(app), width_(width), height_(height) {
  ofAppLoop::openWindow(width, height);
  ofAppLoop::resetExit();
  // Zero-filled at 4 bytes a pixel, so 1280 x 720 takes 3,686,400 bytes; frames and captureFrame
  // write into it.
  pixels_.assign(static_cast<size_t>(width) * height * 4, 0);
  if (app_) app_->setup();
}

ofTestDriver::~ofTestDriver() { ofCancelMainThreadWork(this); }

void ofTestDriver::frame(int n) {
  NoApp none;
  // With a null app_, a NoApp on the stack stands in, so the loop still clears, draws and delivers
  // events.
  ofBaseApp& app = app_ ? *app_ : none;
  // One clock step per frame: a target rate of 60 gives 1/60 of a second.
  const double seconds = 1.0 / ofAppLoop::targetFrameRate();
  for (int i = 0; i < n; i++) ofAppLoop::runFrame(app, seconds, ofAppLoop::deliverWindowEvents, pixels_.data());
}

// Test input enters the main thread's queue now, as a window event reaches it.
void ofTestDriver::queue(std::function<void(ofBaseApp&)> event) {
  ofRunOnMainThread(this, [this, event = std::move(event)] {
    // A closure delivered when there is no app does nothing.
    if (app_) event(*app_);
  });
}

void ofTestDriver::key(int k) {
  queue([k](ofBaseApp& app) { app.keyPressed(k); });
}
void ofTestDriver::mouseMove(int x, int y) {
  queue([x, y](ofBaseApp& app) { app.mouseMoved(x, y); });
}
void ofTestDriver::mouseDrag(int x, int y, int b) {
  queue([x, y, b](ofBaseApp& app) { app.mouseDragged(x, y, b); });
}
void ofTestDriver::mousePress(int x, int y, int b) {
  queue([x, y, b](ofBaseApp& app) { app.mousePressed(x, y, b); });
}
void ofTestDriver::mouseRelease(int x, int y, int b) {
  queue([x, y, b](ofBaseApp& app) { app.mouseReleased(x, y, b); });
}

void ofTestDriver::beginFrame() { ofRenderer::beginFrame(); }

void ofTestDriver::captureFrame() { ofRenderer::readPixels(width_, height_, pixels_.data()); }

uint32_t ofTestDriver::rgb(int x, int y) const {
  // Byte offset of (x, y): with width 1280, pixel (2, 1) starts at (1 * 1280 + 2) * 4 = 5128; x
  // and y must lie inside the frame.
  const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

uint8_t ofTestDriver::alpha(int x, int y) const {
  return pixels_[(static_cast<size_t>(y) * width_ + x) * 4 + 3];
}

bool ofTestDriver::exitRequested() const { return ofAppLoop::exitRequested(); }
int ofTestDriver::exitStatus() const { return ofAppLoop::exitStatus(); }
