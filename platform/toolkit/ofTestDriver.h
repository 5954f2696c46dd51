#pragma once
// Test seam of the layer: runs an app frame by frame on a fixed clock, feeds it input
// events and reads back what each frame drew. Uses the same window and renderer as the
// real loop (under SDL_VIDEODRIVER=offscreen it needs no display).
#include <cstdint>
#include <functional>
#include <vector>
#include "ofBaseApp.h"

class ofTestDriver {
public:
  // Opens the window when none is open yet (1280 x 720 by default), then calls app->setup().
  // The driver does not own the app. app may be null to draw from the test itself.
  explicit ofTestDriver(ofBaseApp* app, int width = 1280, int height = 720);
  ~ofTestDriver();
  ofTestDriver(const ofTestDriver&) = delete;
  ofTestDriver& operator=(const ofTestDriver&) = delete;

  // Runs n frames exactly as the loop does (clear, update, kits, draw, input), each
  // 1/fps seconds later on the fixed clock, keeping a copy of the last frame drawn.
  void frame(int n = 1);

  // Queued now among the window's input and the work other threads hand to the main
  // thread, and delivered in that order after the next frame's draw.
  void key(int key);
  void mouseMove(int x, int y);
  void mouseDrag(int x, int y, int button);
  void mousePress(int x, int y, int button);
  void mouseRelease(int x, int y, int button);

  // For tests that draw themselves: begin clears to the background, capture reads back.
  void beginFrame();
  void captureFrame();

  // The last captured frame, RGBA, top row first.
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  uint32_t rgb(int x, int y) const;     // 0xRRGGBB
  uint8_t alpha(int x, int y) const;
  int width() const { return width_; }
  int height() const { return height_; }

  bool exitRequested() const;
  int exitStatus() const;

private:
  void queue(std::function<void(ofBaseApp&)> event);

  ofBaseApp* app_;
  int width_, height_;
  std::vector<uint8_t> pixels_;
};
