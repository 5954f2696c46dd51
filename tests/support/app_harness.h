#pragma once
// The whole application on the test driver, in a temporary data folder.
#include <gtest/gtest.h>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include "ofApp.h"
#include "ofBitmapFont.h"
#include "ofTestDriver.h"
#include "pixels.h"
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
  // Ends the app as the window's loop does: the screen shown is left first.
  void stop() {
    if (app) app->exit();
    driver.reset();
    delete app;
    app = nullptr;
  }
  // Stops the program, puts the files (text by name in the data folder) in place and
  // starts it again; returns what the start printed.
  std::string restartWith(const std::map<std::string, std::string>& files) {
    stop();
    for (const auto& [name, text] : files) data.dir().write(name, text);
    ::testing::internal::CaptureStdout();
    start();
    return ::testing::internal::GetCapturedStdout();
  }
  // A file of the data folder, by name.
  std::string read(const std::string& name) const { return data.dir().read(name); }
  bool exists(const std::string& name) const { return std::filesystem::exists(data.dir().file(name)); }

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

  // The positions of the pixels of one colour inside a region of the last frame.
  std::set<std::pair<int, int>> pixelsOf(uint32_t color, int x, int y, int w, int h) const {
    return ::pixelsOf(*driver, color, x, y, w, h);
  }

  // The pixels ofDrawBitmapString covers for text with its baseline at (x, baseline),
  // from the glyph table of the toolkit's bitmap font.
  static std::set<std::pair<int, int>> bitmapTextPixels(const std::string& text, int x, int baseline) {
    std::set<std::pair<int, int>> out;
    for (size_t i = 0; i < text.size(); i++) {
      const unsigned char* rows = ofBitmapFontGlyph(text[i]);
      for (int row = 0; row < OF_BITMAP_GLYPH_HEIGHT; row++)
        for (int col = 0; col < OF_BITMAP_GLYPH_WIDTH; col++)
          if (rows[row] & (0x80 >> col))
            out.insert({x + OF_BITMAP_GLYPH_WIDTH * static_cast<int>(i) + col, baseline - OF_BITMAP_GLYPH_ASCENT + row});
    }
    return out;
  }

  TestDataFolder data;
  ofApp* app = nullptr;
  std::unique_ptr<ofTestDriver> driver;
};
