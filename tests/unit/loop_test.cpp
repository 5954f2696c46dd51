// The main loop's frame step: order of the work in a frame, hooks, pacing and exit.
#include <gtest/gtest.h>
#include <climits>
#include <string>
#include <vector>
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
