#pragma once
// A clip's clock: the clip time (microseconds into the clip's run since its last restart)
// at any moment of the player's clock. It runs only while the clip plays and has a
// picture to go on from: opened or restarted with nothing on show yet, or played on
// while its decoder works its way back to where it stopped, it waits, so that no frame
// is skipped for a wait that is the decoder's and not the performer's.
#include <chrono>
#include <cstdint>
#include "ofxOMXPlayerClock.h"

class ofxOMXClipClock {
public:
  using time_point = ofxOMXPlayerClock::time_point;

  int64_t at(time_point now) const {
    if (!running()) return held_;
    return std::chrono::duration_cast<std::chrono::microseconds>(now - origin_).count();
  }
  // When clip time us comes, while running().
  time_point when(int64_t us) const { return origin_ + std::chrono::microseconds(us); }
  bool running() const { return playing_ && going_; }
  bool waiting() const { return playing_ && !going_; }

  void play(time_point now, bool canGo) {
    if (running()) return;
    playing_ = true;
    going_ = canGo;
    origin_ = now - std::chrono::microseconds(held_);
  }
  void pause(time_point now) {
    held_ = at(now);
    playing_ = false;
  }
  // Back to clip time 0: running at once when the first frame is on show.
  void restart(time_point now, bool playing, bool firstOnShow) {
    held_ = 0;
    playing_ = playing;
    going_ = firstOnShow;
    origin_ = now;
  }
  // The picture it waited for is there: it goes on from where it stood.
  void go(time_point now) {
    if (going_) return;
    going_ = true;
    origin_ = now - std::chrono::microseconds(held_);
  }

private:
  bool playing_ = false;
  bool going_ = false;
  time_point origin_{};
  int64_t held_ = 0;
};
