// Clips played through c_movie as the mix plays them, judged by what their frames show:
// counted clips read back their own frame numbers, so a frame shown twice, out of order
// or not at all is seen whatever the timing; and clips that no decoder opens.
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "clips.h"
#include "eventually.h"
#include "movie.h"
#include "ofLog.h"
#include "ofxOMXPlayer.h"

namespace {

// Each test makes its clips in a folder of its own.
class ClipTimelineTest : public ::testing::Test {
protected:
  void SetUp() override { ofSetLogLevel(OF_LOG_SILENT); }
  TestClips clips;
};

// A clip opened, then switched to as the mix switches (restarted and played in one
// frame, the restart carried out by the loop's step).
void switchTo(c_movie& movie, const std::string& path) {
  movie.prepareToLoadMovie(path);
  movie.update();
  movie.rewind();
  movie.play();
  if (movie.player) movie.player->update();
}

// Frame after frame as the main loop runs them (the player's step, then the read of the
// pixels), the frame numbers the clip shows, each noted when it changes, until `count`
// are noted; the pictures before the first one that reads are left out. -1 notes a
// picture that holds no number.
std::vector<int> framesShown(c_movie& movie, size_t count) {
  std::vector<int> seen;
  eventually([&] {
    movie.player->update();
    movie.update();
    const int frame = countedFrameShown(movie.getData(), movie.width, movie.height);
    if ((frame >= 0 || !seen.empty()) && (seen.empty() || seen.back() != frame)) seen.push_back(frame);
    return seen.size() >= count;
  });
  return seen;
}

// Ten frames a second, so that the loop's steps see every frame on a busy machine too.
// The cut clip starts in the middle of a group of pictures: the frames it shows depend
// on hidden ones before them, decoded again at each loop. The long one has a single
// keyframe, at its start.
TEST_F(ClipTimelineTest, CutAndLongGopClipsLoopWithEveryFrameInOrder) {
  const std::string source = clips.counted("gop50.mp4", 320, 180, 60, 10, Coding::h264Gop(50));
  const std::string paths[] = {clips.cutWithoutReencoding(source, "cut.mp4", 1.3),
                               clips.counted("gop250.mp4", 320, 180, 40, 10, Coding::h264Gop(250))};
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const int count = std::stoi(clips.probe(path, "nb_read_frames"));
    const int first = countedFrameShown(clips.ffmpegRgba(path, 1).data(), 320, 180);
    ASSERT_GE(first, 0);
    c_movie movie(nullptr);
    switchTo(movie, path);
    ASSERT_TRUE(movie.isLoaded);
    EXPECT_EQ(movie.getTotalFrames(), count);
    // A loop and three frames into the next.
    const std::vector<int> seen = framesShown(movie, static_cast<size_t>(count) + 3);
    ASSERT_EQ(seen.size(), static_cast<size_t>(count) + 3);
    for (size_t i = 0; i < seen.size(); i++) ASSERT_EQ(seen[i], first + static_cast<int>(i) % count) << "change " << i;
  }
}

// A raw stream tells no frame count: once it has looped, it has shown them all.
TEST_F(ClipTimelineTest, RawStreamCountsItsFramesOnceItHasLooped) {
  constexpr int kFrames = 15;
  c_movie movie(nullptr);
  switchTo(movie, clips.counted("raw.h264", 160, 90, kFrames, 25));
  ASSERT_TRUE(movie.isLoaded);
  EXPECT_EQ(movie.getTotalFrames(), 0);
  int last = -1;
  bool looped = false;
  const bool counted = eventually([&] {
    movie.player->update();
    movie.update();
    const int frame = countedFrameShown(movie.getData(), movie.width, movie.height);
    looped = looped || (frame >= 0 && frame < last);
    if (!looped) {
      EXPECT_EQ(movie.getTotalFrames(), 0) << "before the loop, at frame " << frame;
    }
    if (frame >= 0) last = frame;
    return looped && movie.getTotalFrames() == kFrames;
  });
  EXPECT_TRUE(looped);
  EXPECT_TRUE(counted) << "total " << movie.getTotalFrames();
}

// Clips whose container reads (size and all) but whose decoder cannot be opened: they
// stay not loaded as a file that cannot be opened does, with one line on standard output
// naming the clip, and switching to them again and again changes nothing.
TEST_F(ClipTimelineTest, ClipsNoDecoderOpensStayNotLoadedWithOneLine) {
  struct Case {
    std::string name, path;
  };
  const Case cases[] = {{"damaged", clips.damagedHevc("damaged.mp4", 640, 360)},
                        {"noise", clips.startCodeNoise("noise.h264", 1280, 720)}};
  const std::string good = clips.counted("good.mp4", 160, 90, 10, 25);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Nothing of the test's own is printed while standard output is captured.
    bool loaded = true;
    ::testing::internal::CaptureStdout();
    {
      c_movie movie(nullptr);
      switchTo(movie, c.path);
      loaded = movie.isLoaded;
      for (int i = 0; i < 3; i++) {
        movie.pause();
        movie.rewind();
        movie.play();
        movie.update();
        movie.player->update();
      }
    }
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(loaded);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_NE(out.find(c.name), std::string::npos) << out;

    // The player itself, driven as a mix drives its clips whatever it answered, then
    // opened on a good clip.
    ::testing::internal::CaptureStdout();
    ofxOMXPlayer player;
    ofxOMXPlayerSettings settings;
    settings.videoPath = c.path;
    const bool openedBad = player.setup(settings);
    for (int i = 0; i < 3; i++) {
      player.setPaused(true);
      player.restartMovie();
      player.setPaused(false);
      player.update();
      player.updatePixels();
    }
    settings.videoPath = good;
    const bool openedGood = player.setup(settings);
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(openedBad);
    ASSERT_TRUE(openedGood);
    EXPECT_TRUE(eventually([&] {
      player.updatePixels();
      return countedFrameShown(player.getPixels(), 160, 90) >= 1;
    }));
  }
}

}  // namespace
