#include "ofTestDriver.h"
#include <vector>
#include <functional>
#include "ofAppLoop.h"
#include "ofRenderer.h"

namespace {
// Events queued by the test, delivered after the next frame's draw like window input.
struct QueuedEvent {
  enum Kind { Key, Move, Drag, Press, Release } kind;
  int a, b, c;
};
std::vector<QueuedEvent> queued;

void deliverQueued(ofBaseApp& app) {
  ofAppLoop::deliverWindowEvents(app);  // keeps the window responsive; offscreen has none
  std::vector<QueuedEvent> events;
  events.swap(queued);
  for (const QueuedEvent& e : events) {
    switch (e.kind) {
      case QueuedEvent::Key: app.keyPressed(e.a); break;
      case QueuedEvent::Move: app.mouseMoved(e.a, e.b); break;
      case QueuedEvent::Drag: app.mouseDragged(e.a, e.b, e.c); break;
      case QueuedEvent::Press: app.mousePressed(e.a, e.b, e.c); break;
      case QueuedEvent::Release: app.mouseReleased(e.a, e.b, e.c); break;
    }
  }
}

// Stands in for the app when a test draws by itself.
struct NoApp : ofBaseApp {};
}  // namespace

ofTestDriver::ofTestDriver(ofBaseApp* app, int width, int height) : app_(app), width_(width), height_(height) {
  ofAppLoop::openWindow(width, height);
  ofAppLoop::resetExit();
  queued.clear();
  pixels_.assign(static_cast<size_t>(width) * height * 4, 0);
  if (app_) app_->setup();
}

ofTestDriver::~ofTestDriver() { queued.clear(); }

void ofTestDriver::frame(int n) {
  NoApp none;
  ofBaseApp& app = app_ ? *app_ : none;
  const double seconds = 1.0 / ofAppLoop::targetFrameRate();
  for (int i = 0; i < n; i++) ofAppLoop::runFrame(app, seconds, deliverQueued, pixels_.data());
}

void ofTestDriver::key(int k) { queued.push_back({QueuedEvent::Key, k, 0, 0}); }
void ofTestDriver::mouseMove(int x, int y) { queued.push_back({QueuedEvent::Move, x, y, 0}); }
void ofTestDriver::mouseDrag(int x, int y, int b) { queued.push_back({QueuedEvent::Drag, x, y, b}); }
void ofTestDriver::mousePress(int x, int y, int b) { queued.push_back({QueuedEvent::Press, x, y, b}); }
void ofTestDriver::mouseRelease(int x, int y, int b) { queued.push_back({QueuedEvent::Release, x, y, b}); }

void ofTestDriver::beginFrame() { ofRenderer::beginFrame(); }

void ofTestDriver::captureFrame() { ofRenderer::readPixels(width_, height_, pixels_.data()); }

uint32_t ofTestDriver::rgb(int x, int y) const {
  const uint8_t* p = pixels_.data() + (static_cast<size_t>(y) * width_ + x) * 4;
  return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

uint8_t ofTestDriver::alpha(int x, int y) const {
  return pixels_[(static_cast<size_t>(y) * width_ + x) * 4 + 3];
}

bool ofTestDriver::exitRequested() const { return ofAppLoop::exitRequested(); }
int ofTestDriver::exitStatus() const { return ofAppLoop::exitStatus(); }
