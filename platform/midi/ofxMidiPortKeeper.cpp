/*
 * Schedules looks by the given clock: start sets the first one interval ahead, and looked sets
 * each next one an interval past its call.
 */
#include "ofxMidiPortKeeper.h"
#include <utility>

ofxMidiPortKeeper::ofxMidiPortKeeper(std::function<Clock::time_point()> clock, Clock::duration interval)
    : clock_(std::move(clock)), interval_(interval) {}

void ofxMidiPortKeeper::start() {
  // A repeated start returns here, so it does not push back a look already due.
  if (on_) return;
  on_ = true;
  next_ = clock_() + interval_;
}

void ofxMidiPortKeeper::stop() { on_ = false; }

bool ofxMidiPortKeeper::due() const { return on_ && clock_() >= next_; }

void ofxMidiPortKeeper::looked() {
  if (on_) next_ = clock_() + interval_;
}
