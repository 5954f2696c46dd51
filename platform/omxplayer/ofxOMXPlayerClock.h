#pragma once
// The time a player schedules its frames by. The program's players read the steady
// clock; a test hands a player a clock of its own and moves it by hand.
#include <chrono>

class ofxOMXPlayerClock {
public:
  using time_point = std::chrono::steady_clock::time_point;
  virtual ~ofxOMXPlayerClock() = default;
  // Never goes back. Called from the player's decode thread as well as its caller's.
  virtual time_point now() const = 0;
  // The steady clock, shared by every player that is given no other.
  static const ofxOMXPlayerClock& steady();
};
