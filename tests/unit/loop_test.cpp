// The main loop's frame step: order of the work in a frame, hooks, pacing and exit.
#include <gtest/gtest.h>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>
#include "everySecond.h"
#include "ofMain.h"
#include "ofTestDriver.h"

namespace {
struct Recorder : ofBaseApp {
  std::vector<std::string> calls;
  void update() override { calls.push_back("update"); }
  void draw() override { calls.push_back("draw"); }
  void keyPressed(int key) override { calls.push_back("key " + std::to_string(key)); }
  void mousePressed(int x, int y, int b) override {
    calls.push_back("press " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(b));
  }
};
}  // namespace

TEST(Loop, UpdateThenHooksThenDrawThenInput) {
  Recorder app;
  ofTestDriver driver(&app);
  int removedRuns = 0;
  ofAddUpdateHook(&removedRuns, [&] { removedRuns++; });
  ofRemoveUpdateHook(&removedRuns);
  ofAddUpdateHook(&app, [&] {
    app.calls.push_back("hook");
    ofRemoveUpdateHook(&app);  // a hook may remove itself while hooks run
  });
  driver.key('k');
  driver.mousePress(3, 4, 2);
  driver.frame(2);
  const std::vector<std::string> expected = {"update", "hook", "draw", "key 107", "press 3,4,2", "update", "draw"};
  EXPECT_EQ(app.calls, expected);
  EXPECT_EQ(removedRuns, 0);
}

TEST(Loop, FrameRateIsKeptWithinOneTo120AndNonPositiveRatesAreIgnored) {
  ofTestDriver driver(nullptr);
  struct Step {
    int asked;
    float kept;
  } steps[] = {{30, 30}, {0, 30}, {-5, 30}, {INT_MIN, 30}, {1000000, 120}, {INT_MAX, 120},
               {121, 120}, {120, 120}, {1, 1}, {25, 25}};
  for (const Step& step : steps) {
    ofSetFrameRate(step.asked);
    driver.frame(40);
    EXPECT_FLOAT_EQ(ofGetFrameRate(), step.kept) << step.asked;
  }
  EXPECT_EQ(ofToString(ofGetFrameRate(), 1), "25.0");
}

TEST(Loop, ExitIsAskedFromAHandlerAndKeepsItsStatus) {
  struct Quitter : ofBaseApp {
    void keyPressed(int) override { ofExit(3); }
  } app;
  ofTestDriver driver(&app);
  driver.frame();
  EXPECT_FALSE(driver.exitRequested());
  driver.key(27);
  driver.frame();
  EXPECT_TRUE(driver.exitRequested());
  EXPECT_EQ(driver.exitStatus(), 3);
}

namespace {
// Reads the measured rate at every update of a real loop, with the time of the update
// on the test's own clock, and ends the loop after a second.
struct RateReader : ofBaseApp {
  std::vector<float>* readings;
  std::vector<std::chrono::steady_clock::time_point>* times;
  RateReader(std::vector<float>* r, std::vector<std::chrono::steady_clock::time_point>* t) : readings(r), times(t) {}
  void setup() override { ofSetFrameRate(25); }
  void update() override {
    times->push_back(std::chrono::steady_clock::now());
    readings->push_back(ofGetFrameRate());
    if (readings->size() == 26) ofExit(0);  // 25 intervals: one second at 25 fps
  }
};

// Returns what went wrong, empty when nothing did.
std::string measureTheRateOfARealLoop() {
  std::vector<float> readings;
  std::vector<std::chrono::steady_clock::time_point> times;
  ofSetupOpenGL(64, 64, OF_WINDOW);
  ofRunApp(new RateReader(&readings, &times));
  std::string problems;
  if (readings.size() != 26) return "the loop ran " + std::to_string(readings.size()) + " frames";
  if (readings[0] != 0.f) problems += "frame 1, before any interval, reads " + std::to_string(readings[0]) + "\n";
  // From the third frame on: the intervals so far over their total, as the test's clock
  // saw them (from two intervals on, so that one late wake-up weighs little).
  for (size_t i = 2; i < readings.size(); i++) {
    const double seconds = std::chrono::duration<double>(times[i] - times[0]).count();
    const double expected = static_cast<double>(i) / seconds;
    if (std::abs(readings[i] - expected) > expected * 0.1)
      problems += "frame " + std::to_string(i + 1) + " reads " + std::to_string(readings[i]) + " for " +
                  std::to_string(expected) + "\n";
  }
  if (std::abs(readings.back() - 25.f) > 25.f * 0.1f)
    problems += "after a second the rate reads " + std::to_string(readings.back()) + "\n";
  return problems;
}
}  // namespace

// On the real clock, in a process of its own (the real loop closes the window when it
// ends). The process ends without the exit-time leak check: closing the window unloads
// the GL driver, whose own allocations are then left behind where no one can free them.
TEST(Loop, TheMeasuredRateCountsFrameIntervalsFromTheSecondFrameOn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string problems = measureTheRateOfARealLoop();
        std::cerr << problems << std::flush;
        std::_Exit(problems.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// The loop's clock advances by the frame intervals only: 1/fps a frame under the test
// driver, still within a frame. A reading paced by it is due at the first look, then a
// second or a frame more after the last.
TEST(Loop, TheLoopClockPacesAReadingToOnceASecond) {
  ofTestDriver driver(nullptr);
  ofSetFrameRate(25);
  driver.frame();
  const double start = ofGetLoopTimef();
  driver.frame(5);
  EXPECT_NEAR(ofGetLoopTimef() - start, 0.2, 1e-9);

  c_everySecond reading;
  std::vector<int> dueAt;
  for (int frame = 0; frame < 250; frame++) {
    driver.frame();
    if (reading.due()) dueAt.push_back(frame);
    EXPECT_FALSE(reading.due()) << "a second look in the same frame, frame " << frame;
  }
  ASSERT_FALSE(dueAt.empty());
  EXPECT_EQ(dueAt.front(), 0);
  for (size_t i = 1; i < dueAt.size(); i++) {
    const int gap = dueAt[i] - dueAt[i - 1];
    EXPECT_TRUE(gap == 25 || gap == 26) << "frames between readings: " << gap;
  }
  EXPECT_GE(dueAt.size(), 9u);
}
