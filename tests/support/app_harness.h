#pragma once
// The whole application on the test driver, in a temporary data folder.
#include <gtest/gtest.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include "ofApp.h"
#include "ofTestDriver.h"
#include "test_data.h"

class AppHarness : public ::testing::Test {
protected:
  void SetUp() override { start(); }
  void TearDown() override { stop(); }

  void start() {
    ofSetLogLevel(OF_LOG_SILENT);
    app = new ofApp();
    driver = std::make_unique<ofTestDriver>(app, WINDOW_WIDTH, WINDOW_HEIGHT);
  }
  void stop() {
    driver.reset();
    delete app;
    app = nullptr;
  }
  // Runs the intro out and lands on the home screen.
  void toHome() {
    driver->frame(49);
    ASSERT_EQ(app->state, STATE_HOME);
  }

  // One frame drawn by the test itself on a black window, blending off, colour white.
  void drawFrame(const std::function<void()>& paint) {
    ofBackground(0, 0, 0, 255);
    driver->beginFrame();
    ofDisableAlphaBlending();
    ofSetHexColor(0xFFFFFF);
    paint();
    driver->captureFrame();
  }
  // The colours of a rectangle of the last frame, row by row.
  std::vector<uint32_t> region(int x, int y, int w, int h) const {
    std::vector<uint32_t> out;
    for (int j = y; j < y + h; j++)
      for (int i = x; i < x + w; i++) out.push_back(driver->rgb(i, j));
    return out;
  }

  TestDataFolder data;
  ofApp* app = nullptr;
  std::unique_ptr<ofTestDriver> driver;
};
