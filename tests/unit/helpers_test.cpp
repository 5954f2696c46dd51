// The shared helpers of the application object and the button hit test.
#include <gtest/gtest.h>
#include "button.h"
#include "ofApp.h"

TEST(MinMax, ClampsOrJumpsToTheOtherEnd) {
  ofApp app;
  struct Case {
    int value, step, low, high, wrap, expected;
  } cases[] = {
      {5, 1, 0, 5, 0, 5},  {5, 1, 0, 5, 1, 0},  {0, -1, 0, 5, 1, 5}, {2, 1, 0, 5, 1, 3},
      {4, 3, 0, 5, 1, 0},  // a jump to the other end, not a modulo
      {0, -1, 0, 5, 0, 0}, {3, -9, 0, 5, 0, 0}, {3, 0, 0, 5, 1, 3},  {5, 0, 0, 5, 0, 5},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app.minMax(c.value, c.step, c.low, c.high, c.wrap), c.expected)
        << c.value << " + " << c.step << " in " << c.low << ".." << c.high << " wrap " << c.wrap;
}

TEST(HitTests, IncludeAllFourEdges) {
  ofApp app;
  const ofRectangle r(10, 20, 30, 40);  // x 10..40, y 20..60
  const ofVec3f offset(100, 200, 0);    // moved to x 110..140, y 220..260
  struct Case {
    int x, y;
    bool inside;
  } cases[] = {
      {110, 220, true}, {140, 260, true},  {140, 220, true},  {110, 260, true}, {125, 240, true},
      {109, 240, false}, {141, 240, false}, {125, 219, false}, {125, 261, false},
  };
  for (const Case& c : cases) {
    app.lastMouseX = c.x;
    app.lastMouseY = c.y;
    EXPECT_EQ(app.isMouseXYIn(r, offset), c.inside) << c.x << "," << c.y;
    EXPECT_EQ(app.isPointIn(ofVec3f(c.x - 100, c.y - 200, 0), r), c.inside) << c.x << "," << c.y;
    c_button button(&app, ofRectangle(110, 220, 30, 40));
    EXPECT_EQ(button.isMouseOver(ofVec3f(c.x, c.y, 0)), c.inside) << c.x << "," << c.y;
  }
}

TEST(HitTests, ButtonIgnoresEnabledAndNeverAnswersWithANegativeSize) {
  ofApp app;
  c_button button(&app, ofRectangle(0, 0, 20, 20));
  button.disable();
  EXPECT_TRUE(button.isMouseOver(ofVec3f(20, 20, 0)));  // 21 columns answer
  EXPECT_FALSE(button.isMouseOver(ofVec3f(21, 20, 0)));

  c_button negative(&app, ofRectangle(50, 50, -20, 10));
  for (float x : {30.f, 40.f, 50.f}) EXPECT_FALSE(negative.isMouseOver(ofVec3f(x, 55, 0))) << x;

  // Two buttons sharing an edge both answer for a point on it.
  c_button left(&app, ofRectangle(0, 0, 20, 20)), right(&app, ofRectangle(20, 0, 20, 20));
  EXPECT_TRUE(left.isMouseOver(ofVec3f(20, 5, 0)));
  EXPECT_TRUE(right.isMouseOver(ofVec3f(20, 5, 0)));
}
