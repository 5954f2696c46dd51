// The video kit's player on a clock moved by hand, its decode thread's work done by the
// test at chosen moments: what is on show at each moment, and what the decode side does.
#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include <string>
#include <vector>
#include "clips.h"
#include "ofLog.h"
#include "ofxOMXPlayer.h"

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;
using State = ofxOMXPlayer::State;

constexpr int kFrames = 8;  // frames of each numbered clip

class HandClock : public ofxOMXPlayerClock {
public:
  time_point now() const override { return now_; }
  void advance(microseconds by) { now_ += by; }

private:
  time_point now_{std::chrono::hours(1)};
};

class PlayerSchedule : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ofSetLogLevel(OF_LOG_SILENT);
    clips = new TestClips;
    for (int fps : {25, 30, 50, 60}) clips->numbered("clip" + std::to_string(fps) + ".mp4", 64, 36, kFrames, fps);
    clips->numbered("raw25.h264", 64, 36, kFrames, 25);
  }
  static void TearDownTestSuite() {
    delete clips;
    clips = nullptr;
  }

  // A player on the hand clock, opened on a clip, playing or paused as the mix leaves it.
  std::unique_ptr<ofxOMXPlayer> open(const std::string& name, bool paused = false) {
    auto player = std::make_unique<ofxOMXPlayer>(clock);
    ofxOMXPlayerSettings settings;
    settings.videoPath = clips->path(name);
    EXPECT_TRUE(player->setup(settings));
    if (paused) player->setPaused(true);
    return player;
  }
  // A frame of the program: the decode side's work up to now, the loop's step, the read.
  // The frame on show, checked against its pixels.
  int frame(ofxOMXPlayer& player) {
    player.runDecodeWork();
    player.update();
    player.updatePixels();
    const int shown = player.getCurrentFrame();
    EXPECT_TRUE(showsNumberedFrame(player.getPixels(), player.getWidth(), player.getHeight(), shown)) << shown;
    return shown;
  }
  // Opened playing, its first frame on show: the clip's clock runs from here. It plays
  // from the loop's first step after the opening on.
  std::unique_ptr<ofxOMXPlayer> playing(const std::string& name) {
    auto player = open(name);
    player->update();
    EXPECT_EQ(frame(*player), 0);
    return player;
  }
  void after(microseconds by) { clock.advance(by); }

  HandClock clock;
  static TestClips* clips;
};
TestClips* PlayerSchedule::clips = nullptr;

// At each frame of a program of 25 or 30 frames a second, a clip of 25, 30, 50 or 60
// shows the frame due then, through several loops (each adding the clip's duration):
// frames due between two program frames are skipped. Each program frame comes a
// millisecond after its tick, clear of the clip's own ticks.
TEST_F(PlayerSchedule, ShowsTheFrameDueAtEachProgramFrame) {
  for (int clipFps : {25, 30, 50, 60})
    for (int programFps : {25, 30}) {
      SCOPED_TRACE(::testing::Message() << clipFps << " fps clip, " << programFps << " fps program");
      auto player = playing("clip" + std::to_string(clipFps) + ".mp4");
      int64_t at = 0;
      after(milliseconds(1));
      for (int n = 1; n <= 3 * programFps; n++) {
        const int64_t tick = static_cast<int64_t>(n) * 1000000 / programFps + 1000;
        after(microseconds(tick - at));
        at = tick;
        const int expected = static_cast<int>(tick * clipFps / 1000000) % kFrames;
        ASSERT_EQ(frame(*player), expected) << "program frame " << n;
      }
    }
}

// A decode that takes longer than the clip's frames (a busy core): the frames that fell
// due meanwhile are skipped, the one shown next is the one due, and the clip goes on in
// time after it.
TEST_F(PlayerSchedule, ASlowDecodeSkipsFramesAndShowsTheOneDue) {
  bool slow = false;
  auto player = std::make_unique<ofxOMXPlayer>(clock);
  player->setDecodeHook([&] {
    if (slow) after(milliseconds(130));
    slow = false;
  });
  ofxOMXPlayerSettings settings;
  settings.videoPath = clips->path("clip25.mp4");
  ASSERT_TRUE(player->setup(settings));
  player->update();
  ASSERT_EQ(frame(*player), 0);
  std::vector<int> shown;
  for (int n = 1; n <= 3; n++) {
    after(milliseconds(40));
    shown.push_back(frame(*player));
  }
  // Frames 4 and 5 were decoded ahead by now. At 160 ms the next decode (frame 6, due
  // at 240 ms) ends at 290 ms, past frame 7's time as well: frame 6 is skipped without
  // being converted, and at 290 ms frame 7 is on show, then frame 0 at its time.
  slow = true;
  after(milliseconds(40));
  const int converted = player->framesConverted();
  const int decoded = player->framesDecoded();
  shown.push_back(frame(*player));
  EXPECT_EQ(player->framesDecoded() - decoded, player->framesConverted() - converted + 1);
  after(milliseconds(40));
  shown.push_back(frame(*player));
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 7, 0}));
}

// Paused, the clock stops and the frame stays; played, the clock goes on where it stopped:
// the frame on show stays only for what was left of its time. The same after a pause long
// enough for the decoder to be given back and to come back.
TEST_F(PlayerSchedule, PauseAndPlayKeepThePosition) {
  for (const int pausedMs : {100, 1000}) {
    SCOPED_TRACE(::testing::Message() << "paused for " << pausedMs << " ms");
    auto player = playing("clip25.mp4");
    after(milliseconds(100));  // frame 2, due at 80 ms, has 20 ms left
    ASSERT_EQ(frame(*player), 2);
    player->setPaused(true);
    after(milliseconds(pausedMs));
    EXPECT_EQ(frame(*player), 2);
    EXPECT_EQ(player->decodeState(), pausedMs >= 250 ? State::kRetired : State::kPaused);
    player->setPaused(false);
    EXPECT_EQ(frame(*player), 2);
    after(milliseconds(19));
    EXPECT_EQ(frame(*player), 2);
    after(milliseconds(1));
    EXPECT_EQ(frame(*player), 3);
    after(milliseconds(40));
    EXPECT_EQ(frame(*player), 4);
  }
}

// A restart puts the first frame on show in the update that performs it, the main thread
// decoding nothing, and the clip goes on from it in time: from a clip playing, one whose
// decoder was given back, and one opened paused that primed.
TEST_F(PlayerSchedule, RestartShowsTheFirstFrameAtOnceAndPlaysOnFromIt) {
  struct Case {
    const char* name;
    int playMs, pauseMs;
    State before;
  };
  const Case cases[] = {
      {"playing", 220, 0, State::kPlaying},
      {"retired", 220, 400, State::kRetired},
      {"primed", 0, 400, State::kPrimed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto player = c.playMs > 0 ? playing("clip25.mp4") : open("clip25.mp4", true);
    if (c.playMs > 0) {
      after(milliseconds(c.playMs));
      ASSERT_EQ(frame(*player), 5);
      if (c.pauseMs > 0) player->setPaused(true);
    }
    after(milliseconds(c.pauseMs));
    player->runDecodeWork();
    ASSERT_EQ(player->decodeState(), c.before);

    player->restartMovie();
    player->runDecodeWork();  // between the request and the loop's step
    const int decoded = player->framesDecoded();
    player->update();
    EXPECT_EQ(player->framesDecoded(), decoded);
    EXPECT_FALSE(player->isPaused());
    player->updatePixels();
    EXPECT_EQ(player->getCurrentFrame(), 0);
    EXPECT_TRUE(showsNumberedFrame(player->getPixels(), 64, 36, 0));
    after(milliseconds(39));
    EXPECT_EQ(frame(*player), 0);
    after(milliseconds(1));
    EXPECT_EQ(frame(*player), 1);
  }
}

// A clip whose container gives no frame count counts its frames once it has looped.
TEST_F(PlayerSchedule, AClipWithoutAFrameCountLearnsItAfterItsFirstLoop) {
  auto player = playing("raw25.h264");
  EXPECT_EQ(player->getTotalNumFrames(), 0);
  for (int n = 1; n < kFrames; n++) {
    after(milliseconds(40));
    ASSERT_EQ(frame(*player), n);
    EXPECT_EQ(player->getTotalNumFrames(), 0);
  }
  after(milliseconds(40));
  ASSERT_EQ(frame(*player), 0);
  EXPECT_EQ(player->getTotalNumFrames(), kFrames);
}

// Two clip switches in one frame, in whatever order the calls come: the clip that is
// paused when the frame ends decodes nothing, while the other plays on from its start.
TEST_F(PlayerSchedule, AClipPausedAtTheEndOfTheFrameDecodesNothing) {
  enum Call { kRestart, kPlay, kPause };
  struct Case {
    std::vector<Call> calls;
    bool plays;
  };
  const Case cases[] = {
      {{kRestart, kPlay, kPause}, false},  // switched to, then away from in the same frame
      {{kRestart, kPause}, false},
      {{kPause, kRestart, kPlay}, true},
      {{kRestart, kPause, kRestart, kPlay}, true},
  };
  for (bool played : {false, true})
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << (played ? "played before, " : "never played, ") << c.calls.size()
                                        << " calls, the last " << c.calls.back());
      auto player = played ? playing("clip25.mp4") : open("clip25.mp4", true);
      if (played) {
        after(milliseconds(100));
        ASSERT_EQ(frame(*player), 2);
        player->setPaused(true);
      }
      after(milliseconds(400));  // primed, or retired
      player->runDecodeWork();
      for (Call call : c.calls) {
        if (call == kRestart) player->restartMovie();
        if (call == kPlay) player->setPaused(false);
        if (call == kPause) player->setPaused(true);
        player->runDecodeWork();
      }
      const int decoded = player->framesDecoded();
      EXPECT_EQ(frame(*player), 0);
      EXPECT_EQ(player->isPaused(), !c.plays);
      for (int n = 0; n < 10; n++) {
        after(milliseconds(40));
        frame(*player);
      }
      if (c.plays) {
        EXPECT_EQ(player->getCurrentFrame(), 2);  // 400 ms into a 320 ms loop
        EXPECT_GT(player->framesDecoded(), decoded);
      } else {
        EXPECT_EQ(player->getCurrentFrame(), 0);
        EXPECT_EQ(player->framesDecoded(), decoded);
        EXPECT_NE(player->decodeState(), State::kPlaying);
      }
    }
}

// A clip opened paused and left unread primes once 100 ms have gone by: its first frame
// decoded, the decoder closed again.
TEST_F(PlayerSchedule, AClipOpenedPausedPrimesAfter100Ms) {
  auto player = open("clip25.mp4", true);
  after(milliseconds(100) - microseconds(1));
  player->runDecodeWork();
  EXPECT_EQ(player->decodeState(), State::kNotLoaded);
  EXPECT_EQ(player->framesDecoded(), 0);
  after(microseconds(1));
  player->runDecodeWork();
  EXPECT_EQ(player->decodeState(), State::kPrimed);
  EXPECT_EQ(player->framesDecoded(), 1);
  EXPECT_EQ(player->framesConverted(), 0);  // kept as decoded: less than half its RGBA size
}

// A clip paused after it played gives its decoder back once 250 ms have gone by.
TEST_F(PlayerSchedule, AClipPausedAfterPlayingRetiresAfter250Ms) {
  auto player = playing("clip25.mp4");
  after(milliseconds(60));
  ASSERT_EQ(frame(*player), 1);
  player->setPaused(true);
  after(milliseconds(250) - microseconds(1));
  player->runDecodeWork();
  EXPECT_EQ(player->decodeState(), State::kPaused);
  after(microseconds(1));
  player->runDecodeWork();
  EXPECT_EQ(player->decodeState(), State::kRetired);
  EXPECT_EQ(frame(*player), 1);
}

}  // namespace
