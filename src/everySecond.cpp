/*
 * Implements the once-a-second pacing check on the loop's clock.
 */
#include "everySecond.h"
#include "ofMain.h"

bool c_everySecond::due() {
  const double now = ofGetLoopTimef();
  if (read && now - readAt < 1.0) return false;
  read = true;
  readAt = now;
  return true;
}
