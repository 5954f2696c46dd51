#pragma once
// When a MIDI input looks again at the port it keeps open: once an interval while on,
// the first look one interval after the start, each next one an interval after the
// last look ended (a look that found the port gone and opened it again may take
// long). Time is what the given clock says, so that a test can step through it.
// Not thread-safe: the input serialises its calls.
#include <chrono>
#include <functional>

class ofxMidiPortKeeper {
public:
  using Clock = std::chrono::steady_clock;

  explicit ofxMidiPortKeeper(std::function<Clock::time_point()> clock = Clock::now,
                             Clock::duration interval = std::chrono::seconds(1));

  // Looks from now on; already on, the schedule goes on as it was.
  void start();
  void stop();
  bool isOn() const { return on_; }
  // When the next look is due (meaningful while on).
  Clock::time_point nextLook() const { return next_; }
  // Whether a look is due now; the caller then looks and calls looked().
  bool due() const;
  void looked();

private:
  std::function<Clock::time_point()> clock_;
  Clock::duration interval_;
  bool on_ = false;
  Clock::time_point next_{};
};
