// The video kit's player on clips made by the test run.
#include <gtest/gtest.h>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "clips.h"
#include "eventually.h"
#include "ofBaseApp.h"
#include "ofLog.h"
#include "ofTestDriver.h"
#include "ofUtils.h"
#include "ofxOMXPlayer.h"

namespace {

constexpr int kFrames = 8;  // frames of each numbered clip

ofxOMXPlayerSettings settingsFor(const std::string& path) {
  ofxOMXPlayerSettings settings;
  settings.videoPath = path;
  return settings;
}

// Waits for the decode thread's first frame: until then the pixels read opaque black.
::testing::AssertionResult firstFrameDecoded(ofxOMXPlayer& player) {
  if (eventually([&] {
        player.updatePixels();
        return !isOpaqueBlack(player.getPixels(), player.getWidth(), player.getHeight());
      }))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the first frame never came";
}

// Reads the frame on show while the player is paused.
::testing::AssertionResult pausedOnItsCounter(ofxOMXPlayer& player) {
  player.updatePixels();
  return showsNumberedFrame(player.getPixels(), player.getWidth(), player.getHeight(), player.getCurrentFrame());
}

// The first count frames the player shows from now on, by their counter, each checked
// against its pixels (black, before the first frame is decoded, is not one of them). The
// pixels and the counter are read again where the next frame came due between the two.
std::vector<int> framesShown(ofxOMXPlayer& player, size_t count) {
  std::vector<int> seen;
  EXPECT_TRUE(eventually([&] {
    int frame;
    do {
      frame = player.getCurrentFrame();
      player.updatePixels();
    } while (player.getCurrentFrame() != frame);
    if (isOpaqueBlack(player.getPixels(), player.getWidth(), player.getHeight())) return false;
    if (seen.empty() || seen.back() != frame) {
      EXPECT_TRUE(showsNumberedFrame(player.getPixels(), player.getWidth(), player.getHeight(), frame)) << frame;
      seen.push_back(frame);
    }
    return seen.size() == count;
  }));
  return seen;
}

class PlayerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ofSetLogLevel(OF_LOG_SILENT);
    clips = new TestClips;
    clips->numbered("numbered.mp4", 160, 90, kFrames, 20);
    clips->numbered("numbered.h264", 160, 90, kFrames, 20);
    // Five frames a second: slow enough that polling sees every frame of these.
    clips->numbered("slow.mp4", 160, 90, kFrames, 5);
    clips->numbered("slow.h264", 160, 90, kFrames, 5);
  }
  static void TearDownTestSuite() {
    delete clips;
    clips = nullptr;
  }
  static TestClips* clips;
};
TestClips* PlayerTest::clips = nullptr;

TEST_F(PlayerTest, StartsEmptyAndReturnsToEmptyOnClose) {
  ofxOMXPlayer player;
  EXPECT_EQ(player.getWidth(), 0);
  EXPECT_EQ(player.getHeight(), 0);
  EXPECT_EQ(player.getPixels(), nullptr);

  ASSERT_TRUE(player.setup(settingsFor(clips->path("numbered.mp4"))));
  EXPECT_FALSE(player.isPaused());  // setup starts playback
  EXPECT_NE(player.getPixels(), nullptr);
  player.close();
  EXPECT_EQ(player.getWidth(), 0);
  EXPECT_EQ(player.getHeight(), 0);
  EXPECT_EQ(player.getPixels(), nullptr);
  EXPECT_EQ(player.getTotalNumFrames(), 0);
  player.close();
}

TEST_F(PlayerTest, ReportsTheSizeAndTheContainersFrameCount) {
  struct Case {
    const char* name;
    int width, height, frames;
    int expectedTotal;
  };
  const Case cases[] = {
      {"sd.mp4", 640, 360, 5, 5},
      {"hd.mp4", 1280, 720, 3, 3},
      {"sd.h264", 640, 360, 4, 0},  // a raw stream gives no frame count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = clips->pattern(c.name, c.width, c.height, c.frames, 25);
    ofxOMXPlayer player;
    ASSERT_TRUE(player.setup(settingsFor(path)));
    EXPECT_EQ(player.getWidth(), c.width);
    EXPECT_EQ(player.getHeight(), c.height);
    EXPECT_EQ(player.getTotalNumFrames(), c.expectedTotal);
  }
}

TEST_F(PlayerTest, ResolvesRelativePathsInTheDataFolder) {
  const std::string previousRoot = ofGetDataPathRoot();
  ofSetDataPathRoot(clips->folder() + "/");
  ofxOMXPlayer player;
  EXPECT_TRUE(player.setup(settingsFor("numbered.mp4")));
  EXPECT_EQ(player.getWidth(), 160);
  ofSetDataPathRoot(previousRoot);
}

TEST_F(PlayerTest, RefusesFilesItCannotPlayQuietlyAndStaysUsable) {
  const std::string full = clips->pattern("full.mp4", 160, 90, 10, 25);
  const std::string paths[] = {
      clips->path("missing.mp4"),
      clips->text("empty.mp4", ""),
      clips->text("notes.mp4", "these are not the clips you are looking for\n"),
      clips->firstHalfOf(full, "cut.mp4"),  // its index came last and is gone
      clips->soundOnly("sound.mp4"),
      clips->folder(),
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    ofxOMXPlayer player;
    ::testing::internal::CaptureStderr();
    const bool opened = player.setup(settingsFor(path));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");  // FFmpeg's complaints follow the silenced log
    EXPECT_FALSE(opened);
    EXPECT_EQ(player.getWidth(), 0);
    EXPECT_EQ(player.getHeight(), 0);
    EXPECT_EQ(player.getPixels(), nullptr);
    // The program never drives a player that failed, but doing so must be harmless.
    player.setPaused(false);
    player.restartMovie();
    player.update();
    player.updatePixels();
    EXPECT_EQ(player.getCurrentFrame(), 0);
    // A failed setup leaves nothing behind that would spoil the next one.
    EXPECT_TRUE(player.setup(settingsFor(clips->path("numbered.mp4"))));
  }
}

TEST_F(PlayerTest, ClipCutInTheMiddleWithItsIndexFirstPlaysWhatItHoldsAndLoops) {
  constexpr int kWhole = 20;
  const std::string full = clips->pattern("streamable.mp4", 320, 180, kWhole, 25, true);
  const std::string cut = clips->firstHalfOf(full, "streamable-cut.mp4");
  const std::vector<unsigned char> expected = clips->ffmpegRgba(full, kWhole);
  const size_t bytes = 320 * 180 * 4;
  ASSERT_EQ(expected.size(), bytes * kWhole);
  ofxOMXPlayer player;
  // Its index came first and survives: the clip opens with its size.
  ASSERT_TRUE(player.setup(settingsFor(cut)));
  EXPECT_EQ(player.getWidth(), 320);
  EXPECT_EQ(player.getHeight(), 180);
  int highest = 0;
  ASSERT_TRUE(eventually([&] {
    const int frame = player.getCurrentFrame();
    highest = std::max(highest, frame);
    return frame < highest;  // came to the end of the data and looped
  }));
  EXPECT_GE(highest, 1);
  EXPECT_LT(highest, kWhole - 1);  // the frames whose data is gone are never shown
  // What it shows is the frame of the whole clip that its counter says.
  player.setPaused(true);
  int shown;
  do {
    shown = player.getCurrentFrame();
    player.updatePixels();
  } while (player.getCurrentFrame() != shown);
  const std::vector<unsigned char> frame(expected.begin() + static_cast<long>(bytes) * shown,
                                         expected.begin() + static_cast<long>(bytes) * (shown + 1));
  EXPECT_LE(pictureDifference(frame, player.getPixels(), bytes).largest, 3) << "frame " << shown;
}

TEST_F(PlayerTest, ReadsBlackUntilTheFirstFrameIsDecodedThenItTopRowFirst) {
  for (const char* name : {"numbered.mp4", "numbered.h264"}) {
    SCOPED_TRACE(name);
    ofxOMXPlayer player;
    ASSERT_TRUE(player.setup(settingsFor(clips->path(name))));
    player.setPaused(true);
    EXPECT_EQ(player.getCurrentFrame(), 0);
    player.updatePixels();
    const unsigned char* pixels = player.getPixels();
    EXPECT_TRUE(isOpaqueBlack(pixels, 160, 90) || showsNumberedFrame(pixels, 160, 90, 0));
    ASSERT_TRUE(firstFrameDecoded(player));
    EXPECT_TRUE(showsNumberedFrame(pixels, 160, 90, 0));
    EXPECT_EQ(player.getCurrentFrame(), 0);
  }
}

TEST_F(PlayerTest, PlaysOnAndPauseHoldsTheFrame) {
  ofxOMXPlayer player;
  ASSERT_TRUE(player.setup(settingsFor(clips->path("numbered.mp4"))));
  ASSERT_TRUE(eventually([&] { return player.getCurrentFrame() >= 3; }));
  player.setPaused(true);
  EXPECT_TRUE(player.isPaused());
  const int held = player.getCurrentFrame();
  EXPECT_TRUE(pausedOnItsCounter(player));

  std::this_thread::sleep_for(std::chrono::milliseconds(250));  // five frame periods
  EXPECT_EQ(player.getCurrentFrame(), held);
  EXPECT_TRUE(pausedOnItsCounter(player));

  player.setPaused(false);
  EXPECT_TRUE(eventually([&] { return player.getCurrentFrame() != held; }));
}

TEST_F(PlayerTest, LoopsToTheFirstFrameWithTheCounter) {
  for (const char* name : {"slow.mp4", "slow.h264"}) {
    SCOPED_TRACE(name);
    ofxOMXPlayer player;
    ASSERT_TRUE(player.setup(settingsFor(clips->path(name))));
    int highest = 0;
    ASSERT_TRUE(eventually([&] {
      const int frame = player.getCurrentFrame();
      highest = std::max(highest, frame);
      return frame < highest;
    }));
    player.setPaused(true);
    EXPECT_EQ(highest, kFrames - 1);
    EXPECT_LT(player.getCurrentFrame(), kFrames - 1);
    EXPECT_TRUE(pausedOnItsCounter(player));
  }
}

TEST_F(PlayerTest, LoopingOffHoldsTheLastFrame) {
  ofxOMXPlayerSettings settings = settingsFor(clips->path("numbered.mp4"));
  settings.loopingEnabled = false;
  ofxOMXPlayer player;
  ASSERT_TRUE(player.setup(settings));
  ASSERT_TRUE(eventually([&] { return player.getCurrentFrame() == kFrames - 1; }));
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  player.setPaused(true);
  EXPECT_TRUE(pausedOnItsCounter(player));
  EXPECT_EQ(player.getCurrentFrame(), kFrames - 1);
}

TEST_F(PlayerTest, RestartWaitsForTheUpdateThenPlaysFromTheFirstFrame) {
  ofxOMXPlayer player;
  ASSERT_TRUE(player.setup(settingsFor(clips->path("slow.mp4"))));
  ASSERT_TRUE(eventually([&] { return player.getCurrentFrame() >= 2; }));
  player.setPaused(true);
  const int before = player.getCurrentFrame();

  player.restartMovie();
  EXPECT_EQ(player.getCurrentFrame(), before);  // only a request so far
  EXPECT_TRUE(player.isPaused());

  player.update();
  player.updatePixels();
  EXPECT_FALSE(player.isPaused());
  EXPECT_EQ(player.getCurrentFrame(), 0);
  EXPECT_TRUE(showsNumberedFrame(player.getPixels(), 160, 90, 0));
  EXPECT_TRUE(eventually([&] { return player.getCurrentFrame() >= 1; }));

  // A second call without a new request does nothing.
  player.setPaused(true);
  const int now = player.getCurrentFrame();
  player.update();
  EXPECT_EQ(player.getCurrentFrame(), now);
  EXPECT_TRUE(player.isPaused());
}

// A clip opened paused and never read has no decoder open yet when a restart comes (the
// mix switching to it): the restart decodes its first frame, so that the very next read
// shows it, never black. Opened many times, as the decode thread may or may not run first.
TEST_F(PlayerTest, ARestartOfAClipNeverPlayedReturnsWithItsFirstFrameOnShow) {
  for (int round = 0; round < 20; round++) {
    SCOPED_TRACE(round);
    ofxOMXPlayer player;
    ASSERT_TRUE(player.setup(settingsFor(clips->path("slow.mp4"))));
    player.setPaused(true);
    player.restartMovie();
    player.update();
    player.updatePixels();
    EXPECT_FALSE(player.isPaused());
    EXPECT_TRUE(showsNumberedFrame(player.getPixels(), 160, 90, 0));
    EXPECT_EQ(framesShown(player, 2), (std::vector<int>{0, 1}));
  }
}

// A clip left paused long enough does without its decoder: never played, it has had its
// first frame decoded and kept by its thread while the decoder went away again; played,
// it gave its decoder back. Restarted, the first frame is on show when the restart
// returns and the clip goes on from the second; played on, it goes on from the frame
// after the one it held. None missed and none twice, in both kinds of container (a raw
// stream rewinds by bytes).
TEST_F(PlayerTest, AClipLeftPausedGoesOnFromItsKeptFirstFrameOrWhereItStopped) {
  for (const int playedTo : {0, 3})
    for (const char* name : {"slow.mp4", "slow.h264"})
      for (const bool restart : {true, false}) {
        SCOPED_TRACE(std::string(name) + " played to " + std::to_string(playedTo) +
                     (restart ? ", restarted" : ", played on"));
        ofxOMXPlayer player;
        ASSERT_TRUE(player.setup(settingsFor(clips->path(name))));
        if (playedTo > 0) {
          ASSERT_TRUE(eventually([&] { return player.getCurrentFrame() == playedTo; }));
        }
        player.setPaused(true);
        const int held = player.getCurrentFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        if (playedTo > 0) {
          EXPECT_TRUE(pausedOnItsCounter(player));  // read while never played, it would not prime
        }
        if (restart) {
          player.restartMovie();
          player.update();
          player.updatePixels();
          EXPECT_TRUE(showsNumberedFrame(player.getPixels(), 160, 90, 0));
          EXPECT_EQ(framesShown(player, 3), (std::vector<int>{0, 1, 2}));
        } else {
          player.setPaused(false);
          EXPECT_EQ(framesShown(player, 3), (std::vector<int>{held, held + 1, held + 2}));
        }
      }
}

// Clips closed while they prime, among clips that go on priming: the closed ones let the
// others through, and each of these still restarts onto its first frame and plays on.
TEST_F(PlayerTest, ClipsClosedWhilePrimingLeaveTheOthersWorking) {
  std::vector<std::unique_ptr<ofxOMXPlayer>> players;
  for (int i = 0; i < 12; i++) {
    players.push_back(std::make_unique<ofxOMXPlayer>());
    ASSERT_TRUE(players.back()->setup(settingsFor(clips->path(i % 2 ? "numbered.h264" : "numbered.mp4"))));
    players.back()->setPaused(true);
  }
  for (int i = 0; i < 12; i += 2) {
    players[i]->close();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (int i = 1; i < 12; i += 2)
    EXPECT_TRUE(eventually([&] { return players[i]->decodeState() == ofxOMXPlayer::State::kPrimed; })) << i;
  for (int i = 1; i < 12; i += 2) {
    SCOPED_TRACE(i);
    ofxOMXPlayer& player = *players[i];
    player.restartMovie();
    player.update();
    player.updatePixels();
    EXPECT_TRUE(showsNumberedFrame(player.getPixels(), 160, 90, 0));
    EXPECT_TRUE(eventually([&] { return player.getCurrentFrame() >= 1; }));
  }
}

TEST_F(PlayerTest, UpdatePixelsRewritesWhatTheProgramChanged) {
  ofxOMXPlayer player;
  ASSERT_TRUE(player.setup(settingsFor(clips->path("numbered.mp4"))));
  player.setPaused(true);
  ASSERT_TRUE(firstFrameDecoded(player));
  for (int round = 0; round < 2; round++) {
    player.updatePixels();
    ASSERT_TRUE(showsNumberedFrame(player.getPixels(), 160, 90, 0));
    unsigned char* pixels = player.getPixels();
    for (int i = 0; i < 160 * 90 * 4; i++) pixels[i] = static_cast<unsigned char>(255 - pixels[i]);  // invert
  }
}

TEST_F(PlayerTest, BufferReadThisFrameSurvivesTheUpdateAndAnUnreadOneIsRefilledOnTheNextRead) {
  ofxOMXPlayer player;
  ASSERT_TRUE(player.setup(settingsFor(clips->path("numbered.mp4"))));
  player.setPaused(true);
  ASSERT_TRUE(firstFrameDecoded(player));
  unsigned char* pixels = player.getPixels();
  player.updatePixels();
  player.update();  // the loop's step comes between the app's update and its drawing
  EXPECT_TRUE(showsNumberedFrame(pixels, 160, 90, 0));

  player.update();  // a whole frame without updatePixels: the pages went back
  EXPECT_EQ(player.getPixels(), pixels);
  EXPECT_EQ(pixels[0] | pixels[1] | pixels[2] | pixels[3], 0);
  player.updatePixels();
  EXPECT_TRUE(showsNumberedFrame(pixels, 160, 90, 0));
}

// The loop the program runs: the kit's hook performs the restart after the app's update.
struct CountingApp : ofBaseApp {
  ofxOMXPlayer* player = nullptr;
  int frameSeenInUpdate = -1;
  int frameSeenInDraw = -1;
  bool pausedInDraw = true;
  void update() override { frameSeenInUpdate = player ? player->getCurrentFrame() : -1; }
  // Right after the kit's hook, before the rest of the frame (which a busy machine may
  // make last longer than a frame of the clip).
  void draw() override {
    frameSeenInDraw = player ? player->getCurrentFrame() : -1;
    pausedInDraw = player ? player->isPaused() : true;
  }
};

TEST_F(PlayerTest, MainLoopPerformsRestartAfterTheAppsUpdateAndDropsItOnClose) {
  CountingApp app;
  ofTestDriver driver(&app);
  auto player = std::make_unique<ofxOMXPlayer>();
  app.player = player.get();
  ASSERT_TRUE(player->setup(settingsFor(clips->path("slow.mp4"))));
  ASSERT_TRUE(eventually([&] { return player->getCurrentFrame() >= 2; }));
  player->setPaused(true);

  player->restartMovie();
  driver.frame();
  EXPECT_GE(app.frameSeenInUpdate, 2);  // the app's update ran before the restart
  EXPECT_EQ(app.frameSeenInDraw, 0);
  EXPECT_FALSE(app.pausedInDraw);
  EXPECT_FALSE(player->isPaused());

  // Paused, rewound and closed in one go, as the mix and the preview stop their clips:
  // the request goes with the clip, and the loop goes on without the player.
  player->setPaused(true);
  player->restartMovie();
  player->close();
  EXPECT_TRUE(player->isPaused());
  driver.frame();
  EXPECT_EQ(player->getWidth(), 0);

  ASSERT_TRUE(player->setup(settingsFor(clips->path("slow.mp4"))));
  player->restartMovie();
  app.player = nullptr;
  player.reset();  // destroyed with the request pending
  driver.frame(2);
}

TEST_F(PlayerTest, FiftyPlayersOpenAtOnce) {
  std::vector<std::unique_ptr<ofxOMXPlayer>> players;
  for (int i = 0; i < 50; i++) {
    players.push_back(std::make_unique<ofxOMXPlayer>());
    ASSERT_TRUE(players.back()->setup(settingsFor(clips->path("numbered.mp4"))));
    players.back()->setPaused(true);
  }
  for (auto& player : players) ASSERT_TRUE(firstFrameDecoded(*player));
  for (auto& player : players) ASSERT_TRUE(pausedOnItsCounter(*player));
  for (auto& player : players) player->setPaused(false);
  for (auto& player : players) ASSERT_TRUE(eventually([&] { return player->getCurrentFrame() >= 1; }));
  for (auto& player : players) player->setPaused(true);
  for (auto& player : players) EXPECT_TRUE(pausedOnItsCounter(*player));
  for (size_t i = 0; i < players.size(); i += 2) players[i]->close();
  players.clear();  // the other half destroyed while open
}

// Under ThreadSanitizer this is where races between the decode thread and the main
// thread show: the clip paused, played and restarted in every order while its frames are
// read, and the decode thread decoding, converting, giving its decoder back and taking it
// again meanwhile.
TEST_F(PlayerTest, ControlWhileFramesAreRead) {
  ofxOMXPlayer player;
  ASSERT_TRUE(player.setup(settingsFor(clips->path("numbered.mp4"))));
  ASSERT_TRUE(firstFrameDecoded(player));
  for (int i = 0; i < 300; i++) {
    if (i % 3 == 0) player.restartMovie();
    player.setPaused(i % 2 == 0);
    if (i % 50 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(300));  // long enough to retire
    player.update();
    player.updatePixels();
    const unsigned char* pixels = player.getPixels();
    const int shown = numberedFrameShown(pixels);
    ASSERT_TRUE(showsNumberedFrame(pixels, 160, 90, shown));  // always a whole frame, never a torn one
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST_F(PlayerTest, ClosesAndReopensWhilePlaying) {
  struct Clip {
    std::string path;
    int width, height;
  };
  const Clip both[] = {{clips->path("numbered.mp4"), 160, 90}, {clips->numbered("wide.h264", 192, 108, 8, 20), 192, 108}};
  ofxOMXPlayer player;
  for (int i = 0; i < 10; i++) {
    SCOPED_TRACE(i);
    const Clip& clip = both[i % 2];
    // A setup over an open clip replaces it: size and frames are the new clip's.
    ASSERT_TRUE(player.setup(settingsFor(clip.path)));
    EXPECT_EQ(player.getWidth(), clip.width);
    EXPECT_EQ(player.getHeight(), clip.height);
    std::this_thread::sleep_for(std::chrono::milliseconds(i * 7));
    player.setPaused(true);
    ASSERT_TRUE(firstFrameDecoded(player));
    EXPECT_TRUE(pausedOnItsCounter(player));
    if (i % 3 == 0) {
      player.close();
      EXPECT_EQ(player.getWidth(), 0);
      EXPECT_EQ(player.getPixels(), nullptr);
    }
  }
}

}  // namespace
