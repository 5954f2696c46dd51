#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "ofLog.h"
#include "ofVideoGrabber.h"

namespace {

struct Rgb {
  int r, g, b;
};

// The first pixel of the first row that differs from `expected` by more than
// `tolerance` in a channel, as "row R col C: r,g,b"; empty when every pixel matches.
std::string firstMismatch(const ofPixels& pixels, Rgb expected, int tolerance) {
  const unsigned char* p = pixels.getData();
  for (int row = 0; row < pixels.getHeight(); ++row) {
    for (int col = 0; col < pixels.getWidth(); ++col, p += 3) {
      if (std::abs(p[0] - expected.r) > tolerance || std::abs(p[1] - expected.g) > tolerance ||
          std::abs(p[2] - expected.b) > tolerance) {
        return "row " + std::to_string(row) + " col " + std::to_string(col) + ": " + std::to_string(p[0]) +
               "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
      }
    }
  }
  return "";
}

void expectFullBlack(ofVideoGrabber& grabber, int width, int height) {
  ofPixels& pixels = grabber.getPixels();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(width) * height * 3);
  EXPECT_EQ(pixels.getWidth(), width);
  EXPECT_EQ(pixels.getHeight(), height);
  EXPECT_EQ(pixels.getNumChannels(), 3);
  EXPECT_EQ(firstMismatch(pixels, {0, 0, 0}, 0), "");
}

// Updates until a new frame arrives; false when none came within a generous bound.
bool updateUntilNewFrame(ofVideoGrabber& grabber) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    grabber.update();
    if (grabber.isFrameNew()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};
// Allowance for a round trip through YUV in the converter.
constexpr int kTolerance = 6;

// Every test runs with the toolkit log silenced, as the program does, and checks that
// nothing of GStreamer or GLib reached standard error meanwhile.
class GrabberTest : public ::testing::Test {
protected:
  void SetUp() override {
    savedLevel_ = ofGetLogLevel();
    ofSetLogLevel(OF_LOG_SILENT);
    ::testing::internal::CaptureStderr();
  }
  void TearDown() override {
    const std::string err = ::testing::internal::GetCapturedStderr();
    ofSetLogLevel(savedLevel_);
    EXPECT_EQ(err, "");
  }

private:
  ofLogLevel savedLevel_ = OF_LOG_NOTICE;
};

bool hasVideoNodes() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/dev", ec)) {
    if (entry.path().filename().string().rfind("video", 0) == 0) return true;
  }
  return false;
}

TEST_F(GrabberTest, ListsDevicesWithIndexIdsAndNames) {
  ofVideoGrabber grabber;
  const std::vector<ofVideoDevice> devices = grabber.listDevices();
  if (!hasVideoNodes()) {
    EXPECT_TRUE(devices.empty());
  }
  for (size_t i = 0; i < devices.size(); ++i) {
    EXPECT_EQ(devices[i].id, static_cast<int>(i));
    EXPECT_FALSE(devices[i].deviceName.empty());
    EXPECT_TRUE(devices[i].bAvailable);
  }
}

struct ColourCase {
  const char* name;
  const char* source;
  int width, height;
  int fps;  // 0: not set
  Rgb expected;
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.name; }

class GrabberColourTest : public GrabberTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(GrabberColourTest, FullBlackBufferAtSetupThenTheSourceColourOnEveryRow) {
  const ColourCase& c = GetParam();
  ofVideoGrabber grabber;
  grabber.setTestSource(c.source);
  if (c.fps > 0) grabber.setDesiredFrameRate(c.fps);
  ASSERT_TRUE(grabber.setup(c.width, c.height, true));
  EXPECT_TRUE(grabber.isInitialized());
  expectFullBlack(grabber, c.width, c.height);

  ASSERT_TRUE(updateUntilNewFrame(grabber));
  ASSERT_EQ(grabber.getPixels().size(), static_cast<size_t>(c.width) * c.height * 3);
  EXPECT_EQ(firstMismatch(grabber.getPixels(), c.expected, kTolerance), "");
}

INSTANTIATE_TEST_SUITE_P(
    Sources, GrabberColourTest,
    ::testing::Values(
        ColourCase{"RedAtCameraSize", "videotestsrc is-live=true pattern=red", 640, 360, 30, kRed},
        // Scaled up from another size and aspect, and converted from YUV.
        ColourCase{"BlueScaledFromYuv",
                   "videotestsrc is-live=true pattern=blue ! video/x-raw,format=I420,width=320,height=240",
                   640, 360, 30, kBlue},
        // 322 x 3 bytes is not a multiple of 4, so GStreamer pads each row: a copy that
        // ignores the stride shifts the channels of every row after the first.
        ColourCase{"GreenWithPaddedRows", "videotestsrc is-live=true pattern=green", 322, 181, 0, kGreen}),
    [](const ::testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

struct BrokenSource {
  const char* name;
  const char* source;
};

void PrintTo(const BrokenSource& c, std::ostream* os) { *os << c.name; }

class GrabberBrokenSourceTest : public GrabberTest, public ::testing::WithParamInterface<BrokenSource> {};

TEST_P(GrabberBrokenSourceTest, FailsButKeepsAFullBlackBuffer) {
  ofVideoGrabber grabber;
  grabber.setTestSource(GetParam().source);
  grabber.setDesiredFrameRate(30);
  EXPECT_FALSE(grabber.setup(640, 360, true));
  EXPECT_FALSE(grabber.isInitialized());
  expectFullBlack(grabber, 640, 360);
  grabber.update();
  EXPECT_FALSE(grabber.isFrameNew());
  expectFullBlack(grabber, 640, 360);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, GrabberBrokenSourceTest,
    ::testing::Values(BrokenSource{"UnknownElement", "corvanel_no_such_source"},
                      BrokenSource{"MissingDevice", "v4l2src device=/dev/corvanel-no-such-camera"},
                      BrokenSource{"NotVideo", "audiotestsrc"}),
    [](const ::testing::TestParamInfo<BrokenSource>& info) { return std::string(info.param.name); });

TEST_F(GrabberTest, UpdateWithoutANewFrameKeepsTheLastOne) {
  ofVideoGrabber grabber;
  // One frame, then end of stream: nothing new can arrive after it.
  grabber.setTestSource("videotestsrc num-buffers=1 pattern=white");
  ASSERT_TRUE(grabber.setup(640, 360, true));
  ASSERT_TRUE(updateUntilNewFrame(grabber));
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    grabber.update();
    EXPECT_FALSE(grabber.isFrameNew());
    ASSERT_EQ(grabber.getPixels().size(), 640u * 360 * 3);
    EXPECT_EQ(firstMismatch(grabber.getPixels(), kWhite, kTolerance), "");
  }
}

TEST_F(GrabberTest, SetupAgainRestartsBlackWithTheNewSource) {
  ofVideoGrabber grabber;
  grabber.setTestSource("videotestsrc is-live=true pattern=red");
  ASSERT_TRUE(grabber.setup(640, 360, true));
  ASSERT_TRUE(updateUntilNewFrame(grabber));

  // Over a running pipeline: its frames must not leak into the new one.
  grabber.setTestSource("videotestsrc is-live=true pattern=blue");
  ASSERT_TRUE(grabber.setup(640, 360, true));
  expectFullBlack(grabber, 640, 360);
  ASSERT_TRUE(updateUntilNewFrame(grabber));
  EXPECT_EQ(firstMismatch(grabber.getPixels(), kBlue, kTolerance), "");

  // After close, with the same grabber.
  grabber.close();
  grabber.setTestSource("videotestsrc is-live=true pattern=green");
  ASSERT_TRUE(grabber.setup(640, 360, true));
  expectFullBlack(grabber, 640, 360);
  ASSERT_TRUE(updateUntilNewFrame(grabber));
  EXPECT_EQ(firstMismatch(grabber.getPixels(), kGreen, kTolerance), "");
}

TEST_F(GrabberTest, CloseIsSafeTwiceOnARunningOrNeverSetUpGrabber) {
  {
    ofVideoGrabber running;
    running.setTestSource("videotestsrc is-live=true pattern=red");
    ASSERT_TRUE(running.setup(640, 360, true));
    ASSERT_TRUE(updateUntilNewFrame(running));
    running.close();
    EXPECT_FALSE(running.isInitialized());
    running.update();
    EXPECT_FALSE(running.isFrameNew());
    running.close();
  }
  {
    ofVideoGrabber never;
    never.update();
    EXPECT_FALSE(never.isFrameNew());
    never.close();
    never.close();
  }
  {
    // Destroyed while streaming, without close.
    ofVideoGrabber streaming;
    streaming.setTestSource("videotestsrc is-live=true pattern=red");
    ASSERT_TRUE(streaming.setup(640, 360, true));
  }
}

}  // namespace
