#pragma once
// The whole application on the test driver, in a temporary data folder.
#include <gtest/gtest.h>
#include <memory>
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
    driver = std::make_unique<ofTestDriver>(app);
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

  TestDataFolder data;
  ofApp* app = nullptr;
  std::unique_ptr<ofTestDriver> driver;
};
