// The real program under a private X server, driven with real key presses and
// clicks: its start-up output, the intro, the home menu, the help page and quitting.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include "eventually.h"
#include "process.h"
#include "program_run.h"
#include "screenshot.h"
#include "temp_dir.h"
#include "xdotool.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every wait is bounded by this and polls; none of them measures time.

constexpr int kWindowWidth = 1280;
constexpr int kWindowHeight = 720;

// The home menu: a 674 x 104 block centred in the window, the logo slot then five
// 104 x 104 boxes at a pitch of 114.
constexpr int kMenuX = (kWindowWidth - 674) / 2;   // 303
constexpr int kMenuY = (kWindowHeight - 104) / 2;  // 308
constexpr int kBoxSize = 104;
constexpr int boxX(int i) { return kMenuX + 114 * (i + 1); }
enum Box { kMix, kEdit, kSettings, kHelp, kQuit, kBoxCount };
constexpr uint32_t kPink = 0xFE00C3, kBlue = 0x59B1FF, kOrange = 0xFFB000;
constexpr uint32_t kBoxColor[kBoxCount] = {kPink, kBlue, kOrange, kBlue, kPink};
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kPanel = 0x303030;
// Rows of a box below its label and sub-text, where only its fill shows.
constexpr int kFillRow = kMenuY + 90;

// A screenshot seen through the program's window: coordinates are the window's.
struct WindowShot {
  Screenshot shot;
  int left = 0;
  int top = 0;
  uint32_t at(int x, int y) const { return shot.rgb(left + x, top + y); }
};

// Each box shows its own fill, sits at its place (black just outside each edge)
// and carries the 2-pixel white frame just inside its edges if and only if it is
// `selected`.
::testing::AssertionResult homeMenu(const WindowShot& w, int selected) {
  std::ostringstream wrong;
  auto expect = [&](int x, int y, uint32_t color, const char* what) {
    if (w.at(x, y) != color)
      wrong << "\n  (" << x << ", " << y << ") " << what << ": " << hexColor(w.at(x, y))
            << ", expected " << hexColor(color);
  };
  for (int i = 0; i < kBoxCount; i++) {
    const int x = boxX(i), mid = x + kBoxSize / 2, bottom = kMenuY + kBoxSize - 1;
    const uint32_t fill = kBoxColor[i];
    const uint32_t edge = i == selected ? kWhite : fill;
    expect(mid, kFillRow, fill, "box fill");
    expect(x + 20, kMenuY + 70, fill, "box fill");
    expect(x + 2, kFillRow, fill, "inside the frame");
    expect(x + kBoxSize - 3, kFillRow, fill, "inside the frame");
    expect(mid, bottom - 2, fill, "inside the frame");
    for (int d = 0; d < 2; d++) {
      expect(x + d, kFillRow, edge, "left edge");
      expect(x + kBoxSize - 1 - d, kFillRow, edge, "right edge");
      expect(mid, kMenuY + d, edge, "top edge");
      expect(mid, bottom - d, edge, "bottom edge");
    }
    expect(x - 1, kFillRow, kBlack, "left of the box");
    expect(x + kBoxSize, kFillRow, kBlack, "right of the box");
    expect(mid, kMenuY - 1, kBlack, "above the box");
    expect(mid, kMenuY + kBoxSize, kBlack, "below the box");
  }
  if (wrong.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "home menu with box " << selected << " selected, but:" << wrong.str();
}

struct RgbaImage {
  int width = 0;
  int height = 0;
  std::string rgba;  // 4 bytes a pixel, rows top to bottom
};

// Decodes one of the program's interface images with the ffmpeg command-line tool.
RgbaImage loadInterfaceImage(const std::string& name, int width, int height) {
  ProcessOptions options;
  options.argv = {"ffmpeg", "-v", "error", "-i", std::string(CORVANEL_SOURCE_DIR) + "/data/ui/" + name,
                  "-f", "rawvideo", "-pix_fmt", "rgba", "-"};
  ChildProcess ffmpeg(options);
  const auto status = ffmpeg.waitExit(kPatience);
  if (!status || !status->exitedWith(0) || ffmpeg.out().size() != size_t(width) * height * 4)
    throw std::runtime_error("ui/" + name + " is not a readable " + std::to_string(width) + " x " +
                             std::to_string(height) + " image: " + ffmpeg.err());
  return {width, height, ffmpeg.out()};
}

// The image drawn in white at window (left, top) at its own size, blended over
// black: exact where it is opaque or transparent, within 1 where it is partly so.
::testing::AssertionResult imageAt(const WindowShot& w, const RgbaImage& image, int left, int top) {
  for (int y = 0; y < image.height; y++)
    for (int x = 0; x < image.width; x++) {
      const auto* p = reinterpret_cast<const uint8_t*>(image.rgba.data()) + (y * image.width + x) * 4;
      const int alpha = p[3];
      const int slack = alpha == 0 || alpha == 255 ? 0 : 1;
      const uint32_t seen = w.at(left + x, top + y);
      for (int c = 0; c < 3; c++) {
        const int expected = (p[c] * alpha + 127) / 255;
        const int got = (seen >> (16 - 8 * c)) & 0xFF;
        if (std::abs(got - expected) > slack)
          return ::testing::AssertionFailure()
                 << "image pixel (" << x << ", " << y << ") at window (" << left + x << ", "
                 << top + y << ") is " << hexColor(seen);
      }
    }
  return ::testing::AssertionSuccess();
}

// An intro frame: the intro logo at its own size, centred, somewhere within 10
// pixels above or below the centre, and black everywhere else.
::testing::AssertionResult introFrame(const WindowShot& w, const RgbaImage& introLogo) {
  const int left = (kWindowWidth - introLogo.width) / 2;
  const int centredTop = (kWindowHeight - introLogo.height) / 2;
  for (int offset = -10; offset <= 10; offset++) {
    const int top = centredTop + offset;
    if (!imageAt(w, introLogo, left, top)) continue;
    for (int y = 0; y < kWindowHeight; y++)
      for (int x = 0; x < kWindowWidth; x++) {
        const bool onLogo = x >= left && x < left + introLogo.width && y >= top &&
                            y < top + introLogo.height;
        if (!onLogo && w.at(x, y) != kBlack)
          return ::testing::AssertionFailure() << "intro logo drawn, but also "
                                               << hexColor(w.at(x, y)) << " at (" << x << ", "
                                               << y << ")";
      }
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no intro logo within 10 pixels of the centre";
}

// The help page's grey panel spans window (310, 110) to (970, 610) and hides the menu.
::testing::AssertionResult helpPage(const WindowShot& w) {
  std::ostringstream wrong;
  auto expect = [&](int x, int y, uint32_t color, const char* what) {
    if (w.at(x, y) != color)
      wrong << "\n  (" << x << ", " << y << ") " << what << ": " << hexColor(w.at(x, y))
            << ", expected " << hexColor(color);
  };
  expect(315, 115, kPanel, "panel, top left");
  expect(965, 605, kPanel, "panel, bottom right");
  expect(305, 105, kBlack, "outside the panel");
  expect(975, kFillRow, kBlack, "where the QUIT box's right edge was");
  if (wrong.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "help page, but:" << wrong.str();
}

class StartupTest : public ::testing::Test {
protected:
  void SetUp() override { program.start(xvfb.display()); }

  ChildProcess& app() { return program.process(); }

  WindowShot screen() {
    return {Screenshot::take(xvfb.display(), scratch.file("screen.xwd")), window.x, window.y};
  }

  // Polls screenshots until `shows` holds for one; fails with the last mismatch
  // when the wait runs out or the program ends.
  ::testing::AssertionResult waitForScreen(
      const std::function<::testing::AssertionResult(const WindowShot&)>& shows) {
    const auto deadline = Clock::now() + kPatience;
    for (;;) {
      const auto result = shows(screen());
      if (result) return result;
      if (!app().running())
        return ::testing::AssertionFailure() << "the program ended; stderr:\n" << app().err();
      if (Clock::now() >= deadline) return result;
    }
  }

  // Start-up output, window placement, the intro, then the home menu with box 0 selected.
  void reachHomeMenu() {
    const std::string kMidiCheck = "checking midi ports...\n";
    ASSERT_TRUE(app().waitForOut(
        [&](const std::string& out) { return out.find(kMidiCheck) != std::string::npos; }, kPatience))
        << "stdout:\n" << app().out() << "\nstderr:\n" << app().err();
    const std::string kLines =
        "\nCorvanel 1.4 - RPI\n\n"
        "ALLOCATE AT LEAST 512 MO TO THE GPU MEMORY IN THE RASPBERRY PI CONFIGURATION\n"
        "_\n"
        "recommended screen resolution : 1280 x 720\n"
        "your screen is : 1280 x 720\n"
        "No camera detected\n";
    // With no MIDI port at all, the settings object warns that its port 0 is missing.
    const std::string kPortWarning =
        "warning: midi channel 0 selected but there is/are 0 controller(s) plugged in \n";
    EXPECT_EQ(app().out(), kLines + kPortWarning + kMidiCheck);

    ASSERT_NO_FATAL_FAILURE(findWindow());

    const RgbaImage introLogo = loadInterfaceImage("logo-Wendrivo.png", 320, 240);
    const auto deadline = Clock::now() + kPatience;
    for (;;) {
      const WindowShot w = screen();
      const auto intro = introFrame(w, introLogo);
      if (intro) break;
      ASSERT_FALSE(homeMenu(w, kMix)) << "the home menu showed before any intro frame";
      ASSERT_TRUE(app().running()) << "stderr:\n" << app().err();
      ASSERT_TRUE(Clock::now() < deadline) << intro.message();
    }
    ASSERT_TRUE(waitForScreen([](const WindowShot& w) { return homeMenu(w, kMix); }));
    // The menu logo fills the slot at the menu origin, left of the first box.
    EXPECT_TRUE(imageAt(screen(), loadInterfaceImage("logo.png", 104, 104), kMenuX, kMenuY));
  }

  // The window is centred on a screen of its own size, so it should sit at (0, 0);
  // every coordinate goes through its real position anyway.
  void findWindow() {
    ASSERT_TRUE(program.waitForWindow(xdo, window));
    EXPECT_EQ(window.x, 0);
    EXPECT_EQ(window.y, 0);
    ASSERT_EQ(window.width, kWindowWidth);
    ASSERT_EQ(window.height, kWindowHeight);
  }

  void expectQuitsCleanly() {
    const auto status = app().waitExit(kPatience);
    ASSERT_TRUE(status) << "the program still runs";
    EXPECT_TRUE(status->exitedWith(0)) << status->describe();
    EXPECT_EQ(app().err(), "");
  }

  Xvfb xvfb;
  ProgramRun program;
  TempDir scratch;
  XDoTool xdo{xvfb.display()};
  WindowGeometry window;
};

TEST_F(StartupTest, KeysWalkTheHomeMenuAndHelpPageThenReturnOnQuitEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(reachHomeMenu());

  xdo.key("Right");
  xdo.key("Right");
  ASSERT_TRUE(waitForScreen([](const WindowShot& w) { return homeMenu(w, kSettings); }));
  xdo.key("Left");
  ASSERT_TRUE(waitForScreen([](const WindowShot& w) { return homeMenu(w, kEdit); }));

  // The key after Escape still moves the selection: Escape ended nothing.
  xdo.key("Escape");
  xdo.key("Right");
  ASSERT_TRUE(waitForScreen([](const WindowShot& w) { return homeMenu(w, kSettings); }));
  EXPECT_TRUE(app().running());

  xdo.key("Right");
  ASSERT_TRUE(waitForScreen([](const WindowShot& w) { return homeMenu(w, kHelp); }));
  xdo.key("Return");
  ASSERT_TRUE(waitForScreen(helpPage));
  xdo.key("Escape");
  ASSERT_TRUE(waitForScreen([](const WindowShot& w) { return homeMenu(w, kHelp); }));
  EXPECT_TRUE(app().running());

  xdo.key("Right");
  ASSERT_TRUE(waitForScreen([](const WindowShot& w) { return homeMenu(w, kQuit); }));
  xdo.key("Return");
  expectQuitsCleanly();
}

TEST_F(StartupTest, AClickOnQuitEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(reachHomeMenu());
  xdo.clickAt(window.x + boxX(kQuit) + kBoxSize / 2, window.y + kMenuY + kBoxSize / 2);
  expectQuitsCleanly();
}

TEST_F(StartupTest, ATerminationSignalEndsTheProgramNormally) {
  ASSERT_NO_FATAL_FAILURE(reachHomeMenu());
  const ExitStatus status = app().stop(kPatience);
  EXPECT_TRUE(status.exitedWith(0)) << status.describe();
  EXPECT_EQ(app().err(), "");
}

// The settings screen is saved when it is left; ending the program on it leaves it too.
TEST_F(StartupTest, ATerminationSignalOnTheSettingsScreenSavesItsEdits) {
  ASSERT_NO_FATAL_FAILURE(reachHomeMenu());
  xdo.key("Right");
  xdo.key("Right");
  ASSERT_TRUE(waitForScreen([](const WindowShot& w) { return homeMenu(w, kSettings); }));
  xdo.key("Return");
  // The panel's grey shows where the home menu's SETTINGS box was.
  ASSERT_TRUE(waitForScreen([](const WindowShot& w) {
    if (w.at(boxX(kSettings) + kBoxSize / 2, kFillRow) == kPanel) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no settings panel";
  }));
  // The frame-rate display check box: panel (10, 40), the panel at window (40, 110).
  xdo.clickAt(window.x + 40 + 10 + 12, window.y + 110 + 40 + 12);
  // The frame rate it turns on is written in white in a box at window (5, 5).
  ASSERT_TRUE(waitForScreen([](const WindowShot& w) {
    for (int y = 5; y < 23; y++)
      for (int x = 5; x < 45; x++)
        if (w.at(x, y) == kWhite) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no frame rate shown";
  }));

  const ExitStatus status = app().stop(kPatience);
  EXPECT_TRUE(status.exitedWith(0)) << status.describe();
  const std::string saved = program.folder().read("data/userdata/settings.xml");
  EXPECT_NE(saved.find("<fps>1</fps>"), std::string::npos) << saved;
  EXPECT_NE(program.folder().read("data/userdata/midi.xml").find("<channelIndex>0</channelIndex>"),
            std::string::npos);
}

}  // namespace
