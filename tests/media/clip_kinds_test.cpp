// The video kit on the kinds of clip performers bring (phones, cameras, cut clips,
// variable rates), each made by the ffmpeg command line and compared with ffmpeg's own
// decode of the same file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>
#include "clips.h"
#include "eventually.h"
#include "ofLog.h"
#include "ofxOMXClipDecoder.h"
#include "ofxOMXPlayer.h"
#include "ofxOMXRgbaConverter.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {

using Clock = std::chrono::steady_clock;

ofxOMXPlayerSettings settingsFor(const std::string& path) {
  ofxOMXPlayerSettings settings;
  settings.videoPath = path;
  return settings;
}

// The pixels and counter of a paused player, read together.
int pausedFrame(ofxOMXPlayer& player) {
  for (;;) {
    const int before = player.getCurrentFrame();
    player.updatePixels();
    if (player.getCurrentFrame() == before) return before;
  }
}

// Every counter change seen while the clip plays for a while: the frame and when it
// came on show (as first seen).
struct Change {
  int frame;
  double at;
};
// With untilLooped, it goes on past `seconds` until the frame after the first loop point
// (a decoder slower than the clip, as an emulated one can be, takes longer to get
// there), within the tests' patience.
std::vector<Change> watch(ofxOMXPlayer& player, double seconds, bool untilLooped = false) {
  std::vector<Change> changes;
  const auto start = Clock::now();
  const double patience = std::chrono::duration<double>(kPatience).count();
  int last = player.getCurrentFrame();
  changes.push_back({last, 0});
  player.setPaused(false);
  bool looped = false;
  for (;;) {
    const double now = std::chrono::duration<double>(Clock::now() - start).count();
    if (now > seconds && (!untilLooped || (looped && last != 0) || now > patience)) return changes;
    const int frame = player.getCurrentFrame();
    if (frame != last) changes.push_back({frame, now});
    looped = looped || (frame == 0 && changes.size() > 2);
    last = frame;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

// The longest a loop point may hold the last frame: one and a half periods, or, on a
// machine so busy that ordinary frames come late too, half a period more than the worst
// ordinary interval of the same run: a loop must be no worse than the rest of the clip.
double loopBound(const std::vector<Change>& changes, double period) {
  double worst = 0;
  for (size_t i = 2; i < changes.size(); i++)  // the first change after play is the resume
    if (changes[i].frame != 0) worst = std::max(worst, changes[i].at - changes[i - 1].at);
  return std::max(1.5 * period, worst + 0.5 * period);
}

const std::vector<std::string> kX264 = {"-c:v", "libx264", "-an"};

class ClipKindsTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    ofSetLogLevel(OF_LOG_SILENT);
    clips = new TestClips;
  }
  static void TearDownTestSuite() {
    delete clips;
    clips = nullptr;
  }
  static std::vector<std::string> source(int width, int height, int fps, int frames) {
    return {"-f", "lavfi", "-i", "testsrc2=s=" + std::to_string(width) + "x" + std::to_string(height) +
                                     ":r=" + std::to_string(fps), "-frames:v", std::to_string(frames)};
  }
  static std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  static TestClips* clips;
};
TestClips* ClipKindsTest::clips = nullptr;

TEST_F(ClipKindsTest, ColoursSizesAndTurnsMatchFfmpegsOwnDecode) {
  struct Case {
    std::string name;
    std::vector<std::string> encoding;
    int width, height;  // as shown
  };
  const std::vector<std::string> plain = {"-c:v", "libx264", "-pix_fmt", "yuv420p"};
  const Case cases[] = {
      {"untagged.mp4", plain, 320, 180},
      {"bt709.mp4", join(plain, {"-colorspace", "bt709", "-color_primaries", "bt709", "-color_trc", "bt709"}), 320, 180},
      {"bt470bg.mp4", join(plain, {"-colorspace", "bt470bg"}), 320, 180},
      {"smpte240m.mp4", join(plain, {"-colorspace", "smpte240m"}), 320, 180},
      {"fcc.mp4", join(plain, {"-colorspace", "fcc"}), 320, 180},
      {"hdr-hevc10.mp4",
       {"-c:v", "libx265", "-x265-params", "log-level=error", "-pix_fmt", "yuv420p10le", "-colorspace", "bt2020nc",
        "-color_primaries", "bt2020", "-color_trc", "smpte2084", "-tag:v", "hvc1"},
       320, 180},
      {"yuvj420p.mp4", {"-c:v", "libx264", "-pix_fmt", "yuvj420p"}, 320, 180},
      {"full-range-flag.mp4", join(plain, {"-color_range", "pc", "-colorspace", "bt709"}), 320, 180},
      {"yuv444.mp4", {"-c:v", "libx264", "-pix_fmt", "yuv444p"}, 320, 180},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Phones keep the picture as the sensor took it and say how to turn it.
  const std::string upright = clips->make("upright.mp4", join(source(320, 180, 25, 6), plain));
  for (int degrees : {90, 180, 270}) {
    const std::string name = "turned" + std::to_string(degrees) + ".mp4";
    clips->make(name, {"-i", upright, "-c", "copy", "-metadata:s:v:0", "rotate=" + std::to_string(degrees)});
    const bool quarter = degrees != 180;
    all.push_back({name, {}, quarter ? 180 : 320, quarter ? 320 : 180});
  }

  for (const Case& c : all) {
    SCOPED_TRACE(c.name);
    const std::string path =
        c.encoding.empty() ? clips->path(c.name) : clips->make(c.name, join(source(320, 180, 25, 6), c.encoding));
    const size_t bytes = static_cast<size_t>(c.width) * c.height * 4;
    // All six frames: the clip keeps time, and a poll on a busy machine may come to it
    // a few frames on.
    const std::vector<unsigned char> expected = clips->ffmpegRgba(path, 6);
    ASSERT_EQ(expected.size(), bytes * 6);

    ofxOMXPlayer player;
    ASSERT_TRUE(player.setup(settingsFor(path)));
    EXPECT_EQ(player.getWidth(), c.width);
    EXPECT_EQ(player.getHeight(), c.height);
    player.setPaused(true);
    ASSERT_TRUE(eventually([&] {
      player.updatePixels();
      return !isOpaqueBlack(player.getPixels(), c.width, c.height);
    }));
    // Frame 0, then the frame on show once the clip has played to frame 2 or further.
    PictureDifference d = pictureDifference(expected, player.getPixels(), bytes);
    EXPECT_LE(d.largest, 3) << "frame 0, at pixel " << d.at / 4;
    player.setPaused(false);
    ASSERT_TRUE(eventually([&] { return player.getCurrentFrame() >= 2; }));
    player.setPaused(true);
    const int frame = pausedFrame(player);
    ASSERT_LT(frame, 6);
    const std::vector<unsigned char> expectedFrame(expected.begin() + static_cast<long>(bytes) * frame,
                                                   expected.begin() + static_cast<long>(bytes) * (frame + 1));
    d = pictureDifference(expectedFrame, player.getPixels(), bytes);
    EXPECT_LE(d.largest, 3) << "frame " << frame << ", at pixel " << d.at / 4;
  }
}

TEST_F(ClipKindsTest, FullRangeClipMakesOneConversionContext) {
  const std::string path =
      clips->make("camera-full-range.mp4", join(source(320, 180, 25, 12), {"-c:v", "libx264", "-pix_fmt", "yuvj420p"}));
  ofxOMXClipDecoder decoder;
  ASSERT_TRUE(decoder.open(path));
  ofxOMXRgbaConverter converter;
  std::vector<unsigned char> rgba(320 * 180 * 4 + 64);
  AVFrame* frame = av_frame_alloc();
  int frames = 0;
  while (decoder.decodeNext(frame)) {
    EXPECT_TRUE(converter.convert(frame, rgba.data(), 320, 180));
    frames++;
  }
  av_frame_free(&frame);
  EXPECT_EQ(frames, 12);
  EXPECT_EQ(converter.contextsMade(), 1);
}

// A phone's upright 720p clip reports its shown size.
TEST_F(ClipKindsTest, QuarterTurnedHdClipReportsItsUprightSize) {
  const std::string stored = clips->make("phone-stored.mp4", join(source(1280, 720, 25, 2), kX264));
  const std::string path = clips->make("phone.mp4", {"-i", stored, "-c", "copy", "-metadata:s:v:0", "rotate=90"});
  ofxOMXPlayer player;
  ASSERT_TRUE(player.setup(settingsFor(path)));
  EXPECT_EQ(player.getWidth(), 720);
  EXPECT_EQ(player.getHeight(), 1280);
}

// 10 frames of 1/30 s, then 10 of 1/5 s: each frame keeps its own time on screen.
TEST_F(ClipKindsTest, VariableRateClipShowsEachFrameForItsOwnDuration) {
  const std::string path = clips->make(
      "variable.mp4", join(source(160, 90, 30, 20),
                           {"-vf", "setpts='if(lt(N,10),N/30,10/30+(N-10)/5)/TB'", "-fps_mode", "vfr", "-c:v",
                            "libx264", "-an", "-video_track_timescale", "90000"}));
  const double loop = 10.0 / 30 + 9.0 / 5 + 1.0 / 30;  // the last frame keeps its packet's 1/30 s
  ofxOMXPlayer player;
  ASSERT_TRUE(player.setup(settingsFor(path)));
  player.setPaused(true);
  ASSERT_TRUE(eventually([&] {
    player.updatePixels();
    return !isOpaqueBlack(player.getPixels(), 160, 90);
  }));
  const std::vector<Change> changes = watch(player, loop * 2 + 0.5);
  std::vector<double> loopStarts, tenth;
  for (const Change& c : changes) {
    if (c.frame == 0 && c.at > 0) loopStarts.push_back(c.at);
    if (c.frame == 10) tenth.push_back(c.at);
  }
  ASSERT_GE(loopStarts.size(), 2u);
  ASSERT_FALSE(tenth.empty());
  // Frame 10 comes after the ten short frames (a clip held at one rate would take 1.17 s).
  EXPECT_GE(tenth[0], 10.0 / 30 - 0.02);
  EXPECT_LE(tenth[0], 0.7);
  // A loop lasts the clip's duration (at 1/30 s a frame it would last 0.67 s); frames
  // can only come late, and do on a busy machine.
  EXPECT_GE(loopStarts[1] - loopStarts[0], loop - 0.1);
  EXPECT_LE(loopStarts[1] - loopStarts[0], loop + 0.6);
}

// Clips cut without re-encoding: an edit list that hides the frames before the cut, and
// the frames before the first keyframe kept (they cannot be decoded).
TEST_F(ClipKindsTest, CutClipsCountTheFramesTheyShowAndLoopWithoutAHitch) {
  // Ten frames a second, so that polling sees every frame even on a busy machine.
  const std::string whole = clips->make("whole.mp4", join(source(320, 180, 10, 40), {"-c:v", "libx264", "-g", "20"}));
  struct Case {
    const char* name;
    std::vector<std::string> cut;
  };
  const Case cases[] = {
      {"edit-list.mp4", {"-ss", "1.0", "-i", whole, "-c", "copy"}},
      {"copyinkf.mp4", {"-i", whole, "-ss", "1.0", "-c", "copy", "-copyinkf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = clips->make(c.name, c.cut);
    const int shown = std::stoi(clips->probe(path, "nb_read_frames"));  // ffmpeg's own count
    ASSERT_LT(shown, std::stoi(clips->probe(path, "nb_frames")));      // the container holds more
    ofxOMXPlayer player;
    ASSERT_TRUE(player.setup(settingsFor(path)));
    EXPECT_EQ(player.getTotalNumFrames(), shown);
    player.setPaused(true);
    ASSERT_TRUE(eventually([&] {
      player.updatePixels();
      return !isOpaqueBlack(player.getPixels(), 320, 180);
    }));
    const std::vector<unsigned char> first = clips->ffmpegRgba(path, 1);
    EXPECT_LE(pictureDifference(first, player.getPixels(), first.size()).largest, 3);

    // A loop and a bit: every frame in order, frame 0 right after the last one.
    const std::vector<Change> changes = watch(player, (shown + 5) / 10.0 + 0.3);
    ASSERT_GT(changes.size(), static_cast<size_t>(shown + 2));
    const double bound = loopBound(changes, 1.0 / 10);
    for (size_t i = 1; i < changes.size(); i++) {
      SCOPED_TRACE(::testing::Message() << "change " << i);
      const int expected = (changes[i - 1].frame + 1) % shown;
      ASSERT_EQ(changes[i].frame, expected);
      if (changes[i].frame == 0) {
        EXPECT_LE(changes[i].at - changes[i - 1].at, bound);
      }
    }
  }
}

// The time between two pictures across the loop point, for every kind of clip.
TEST_F(ClipKindsTest, NoClipHoldsItsLastFrameLongerThanHalfAPeriodMoreAtTheLoop) {
  // The cut ones hide 45 frames of 640 x 360 at 50 a second: decoding them again after
  // the last frame would hold it for more than half a period.
  const std::string whole = clips->make("gop.mp4", join(source(640, 360, 50, 100), {"-c:v", "libx264", "-g", "50"}));
  struct Case {
    std::string path;
    double period;
  };
  const Case cases[] = {
      {clips->make("b-frames.mp4", join(source(320, 180, 25, 20), {"-c:v", "libx264", "-bf", "3"})), 0.04},
      {clips->make("long-gop.mp4", join(source(320, 180, 25, 30), {"-c:v", "libx264", "-g", "300"})), 0.04},
      {clips->make("raw.h264", join(source(320, 180, 25, 20), {"-c:v", "libx264"})), 0.04},
      {clips->make("cut.mp4", {"-ss", "0.9", "-i", whole, "-c", "copy"}), 0.02},
      {clips->make("cut-inkf.mp4", {"-i", whole, "-ss", "0.9", "-c", "copy", "-copyinkf"}), 0.02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ofxOMXPlayer player;
    ASSERT_TRUE(player.setup(settingsFor(c.path)));
    player.setPaused(true);
    ASSERT_TRUE(eventually([&] {
      player.updatePixels();
      return !isOpaqueBlack(player.getPixels(), player.getWidth(), player.getHeight());
    }));
    const std::vector<Change> changes = watch(player, 2.0, true);
    const double bound = loopBound(changes, c.period);
    int loops = 0;
    // A loop is where the frame shown goes back: frame 0 itself may be skipped, like any
    // frame that comes too late to be shown, on a machine slower than the clip.
    for (size_t i = 1; i < changes.size(); i++) {
      if (changes[i].frame >= changes[i - 1].frame) continue;
      loops++;
      EXPECT_LE(changes[i].at - changes[i - 1].at, bound) << "loop " << loops;
    }
    EXPECT_GE(loops, 1);
  }
}

// Looping goes back by seeking in the open file, not by opening it again: the clip loops
// on after its file is gone.
TEST_F(ClipKindsTest, LoopsBySeekingInTheOpenFile) {
  for (const char* name : {"seek.mp4", "seek.h264"}) {
    SCOPED_TRACE(name);
    const std::string path = clips->make(name, join(source(160, 90, 25, 10), kX264));
    ofxOMXPlayer player;
    ASSERT_TRUE(player.setup(settingsFor(path)));
    player.setPaused(true);
    ASSERT_TRUE(eventually([&] {
      player.updatePixels();
      return !isOpaqueBlack(player.getPixels(), 160, 90);
    }));
    ASSERT_EQ(unlink(path.c_str()), 0);
    const std::vector<Change> changes = watch(player, 1.2);
    int loops = 0;
    for (size_t i = 1; i < changes.size(); i++) loops += changes[i].frame == 0 && changes[i - 1].frame == 9;
    EXPECT_GE(loops, 2);
    player.setPaused(true);
    pausedFrame(player);
    EXPECT_FALSE(isOpaqueBlack(player.getPixels(), 160, 90));
  }
}

// A FIFO (or any file that is not a regular one) would block the opening for good.
TEST_F(ClipKindsTest, SpecialFilesAreNotOpenedAndNeverBlock) {
  const std::string fifo = clips->path("fifo.mp4");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {fifo, std::string("/dev/zero"), clips->folder()}) {
    SCOPED_TRACE(path);
    ofxOMXPlayer player;
    EXPECT_FALSE(player.setup(settingsFor(path)));
    EXPECT_EQ(player.getWidth(), 0);
  }
}

}  // namespace
