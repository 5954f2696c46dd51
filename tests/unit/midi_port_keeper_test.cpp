// The schedule of a MIDI input's looks at the port it keeps open, on a clock of the
// test's own.
#include <gtest/gtest.h>
#include <chrono>
#include <vector>
#include "ofxMidiPortKeeper.h"

namespace {

using namespace std::chrono_literals;
using Clock = ofxMidiPortKeeper::Clock;

// Drives a keeper the way the input's thread does, at the given times, and records the
// times (in ms from the start) of the looks made; a look lasts `lookTakes`.
class KeeperRun {
public:
  KeeperRun() : keeper_([this] { return now_; }) {}

  std::vector<long> pollEvery(std::chrono::milliseconds step, std::chrono::milliseconds until,
                              std::chrono::milliseconds lookTakes = 0ms) {
    std::vector<long> looks;
    for (const Clock::time_point end = now_ + until; now_ < end; now_ += step) {
      if (!keeper_.due()) continue;
      looks.push_back(static_cast<long>((now_ - start_) / 1ms));
      now_ += lookTakes;
      keeper_.looked();
    }
    return looks;
  }

  ofxMidiPortKeeper& keeper() { return keeper_; }
  void advance(std::chrono::milliseconds by) { now_ += by; }

private:
  const Clock::time_point start_ = Clock::time_point(100h);
  Clock::time_point now_ = start_;
  ofxMidiPortKeeper keeper_;
};

TEST(MidiPortKeeper, LooksOnceASecondFromASecondAfterTheStartHoweverOftenAsked) {
  struct Case {
    const char* what;
    std::chrono::milliseconds step, lookTakes;
    std::vector<long> looks;
  } cases[] = {
      {"asked every frame", 40ms, 0ms, {1000, 2000, 3000, 4000}},
      {"asked at once", 1ms, 0ms, {1000, 2000, 3000, 4000}},
      {"asked late", 1500ms, 0ms, {1500, 3000, 4500}},
      // The next look is a second after a long one ends, not at once.
      {"a look of 2.5 s", 100ms, 2500ms, {1000, 4500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KeeperRun run;
    EXPECT_TRUE(run.pollEvery(c.step, 4600ms).empty()) << "looks before the start";
    KeeperRun started;
    started.keeper().start();
    EXPECT_EQ(started.pollEvery(c.step, 4600ms, c.lookTakes), c.looks);
  }
}

TEST(MidiPortKeeper, StopsLookingWhenStoppedAndStartsAfreshOrGoesOnWhenStartedAgain) {
  KeeperRun run;
  run.keeper().start();
  EXPECT_EQ(run.pollEvery(100ms, 1500ms), (std::vector<long>{1000}));
  run.keeper().start();  // on already: the schedule goes on
  EXPECT_EQ(run.pollEvery(100ms, 1000ms), (std::vector<long>{2000}));
  run.keeper().stop();
  EXPECT_FALSE(run.keeper().isOn());
  EXPECT_TRUE(run.pollEvery(100ms, 3000ms).empty());
  run.advance(50ms);  // now 5550
  run.keeper().start();
  EXPECT_EQ(run.pollEvery(100ms, 2100ms), (std::vector<long>{6550, 7550}));
}

}  // namespace
