// A new user's first run: the set-up step (the demo clips and the starter playlists) on a
// fresh data folder, then the real program under a private X server, driven with real
// clicks and key presses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "clips.h"
#include "eventually.h"
#include "process.h"
#include "program_run.h"
#include "screenshot.h"
#include "temp_dir.h"
#include "text_mask.h"
#include "xdotool.h"
#include "xvfb.h"

namespace {

const std::string kPlaylists = "data/userdata/playlists.xml";
// The home menu's boxes start at (303, 308); EDIT is the second, 114 pixels on.
constexpr int kMenuX = 303, kMenuY = 308, kEditX = kMenuX + 228;
constexpr uint32_t kBlue = 0x59B1FF, kPanel = 0x303030, kPink = 0xFE00C3, kWhite = 0xFFFFFF;

// Runs the set-up step on the data folder; its exit status and what it printed.
::testing::AssertionResult setUp(const std::string& dataFolder) {
  ProcessOptions options;
  options.argv = {"bash", CORVANEL_SOURCE_DIR "/scripts/make-sample-clips", dataFolder};
  ChildProcess setup(options);
  // Six clips made by ffmpeg at once, on a machine the other suites keep busy.
  const auto status = setup.waitExit(kPatience * 4);
  if (status && status->exitedWith(0)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << (status ? status->describe() : "still running") << "\n" << setup.err();
}

ino_t inodeOf(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

class FirstRun : public ::testing::Test {
protected:
  ChildProcess& app() { return program.process(); }
  Screenshot screen() { return Screenshot::take(xvfb.display(), scratch.file("screen.xwd")); }

  // Takes screenshots until one satisfies `shows`, while the program runs.
  ::testing::AssertionResult waitForScreen(const std::function<bool(const Screenshot&)>& shows, const char* what) {
    bool seen = false;
    eventually([&] { return !app().running() || (seen = shows(screen())); });
    if (seen) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "never showed " << what << "; stderr:\n" << app().err();
  }
  ::testing::AssertionResult waitForHome() {
    return waitForScreen([](const Screenshot& s) { return s.rgb(kEditX + 52, kMenuY + 90) == kBlue; }, "the home menu");
  }

  Xvfb xvfb;
  ProgramRun program;
  TempDir scratch;
  TestClips clips;
  XDoTool xdo{xvfb.display()};
};

TEST_F(FirstRun, TheStarterPlaylistsAreCountedSavedAsWrittenAndTheDemoMixes) {
  ASSERT_TRUE(setUp(program.folder().file("data")));
  const std::string starter = program.folder().read(kPlaylists);
  program.start(xvfb.display());

  // The EDIT box counts ten playlists: black text in the interface font on the box.
  ASSERT_TRUE(waitForHome());
  const std::set<std::pair<int, int>> count = interfaceTextPixels("10 playslists", 9, kEditX + 6, kMenuY + 32);
  ASSERT_FALSE(count.empty());
  EXPECT_TRUE(waitForScreen(
      [&](const Screenshot& s) {
        std::set<std::pair<int, int>> black;
        for (int y = kMenuY + 22; y < kMenuY + 42; y++)
          for (int x = kEditX; x < kEditX + 104; x++)
            if (s.rgb(x, y) == 0) black.insert({x, y});
        return black == count;
      },
      "the count of ten playlists"));

  // Into the editor (EDIT, right of MIX) and out again: the program writes its playlists file anew (a save
  // replaces the file), byte for byte the one the set-up wrote.
  const ino_t before = inodeOf(program.folder().file(kPlaylists));
  xdo.key("Right");
  xdo.key("Return");
  ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(40, 110) == kPanel && s.rgb(45, 115) == kPink; },
                            "the editor"));
  xdo.key("Escape");
  ASSERT_TRUE(waitForHome());
  EXPECT_NE(inodeOf(program.folder().file(kPlaylists)), before);
  EXPECT_EQ(program.folder().read(kPlaylists), starter);

  // MIX, then the chooser's first playlist, the demo: its first clip, the colour bars,
  // fills the screen. The chooser comes in the frame after the first Return: ten rows
  // of 20 pixels and one more, centred (from y 250), the first name in white on y 278.
  xdo.key("Left");
  xdo.key("Return");
  ASSERT_TRUE(waitForScreen(
      [](const Screenshot& s) {
        for (int y = 278 - 14; y < 278; y++)
          for (int x = 42; x < 120; x++)
            if (s.rgb(x, y) == kWhite) return true;
        return false;
      },
      "the chooser"));
  xdo.key("Return");
  const std::vector<unsigned char> bars =
      clips.ffmpegRgba(program.folder().file("data/videos/smptebars-1280x720.mp4"), 1);
  ASSERT_EQ(bars.size(), 1280u * 720 * 4);
  // The middle of each of the seven bars, and of the strip under them.
  std::vector<std::pair<int, int>> probes;
  for (int k = 0; k < 7; k++) probes.push_back({91 + 183 * k, 100});
  for (int k = 0; k < 7; k++) probes.push_back({91 + 183 * k, 510});
  EXPECT_TRUE(waitForScreen(
      [&](const Screenshot& s) {
        for (const auto& [x, y] : probes) {
          const uint32_t seen = s.rgb(x, y);
          const unsigned char* want = &bars[(static_cast<size_t>(y) * 1280 + x) * 4];
          for (int c = 0; c < 3; c++)
            if (std::abs(static_cast<int>(seen >> (16 - 8 * c) & 0xFF) - want[c]) > 12) return false;
        }
        return true;
      },
      "the colour bars"));

  const ExitStatus status = app().stop(kPatience);
  EXPECT_TRUE(status.exitedWith(0)) << status.describe();
  EXPECT_EQ(app().err(), "");
}

// The set-up on a data folder that already holds clips (so it makes none; these stand in
// for the demo clips by name) leaves a playlists file there alone, and writes a missing
// one within the clip limit of the settings file.
TEST(FirstRunSetUp, KeepsAnExistingPlaylistsFileAndWritesANewOneWithinTheClipLimit) {
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  std::string empties;
  for (int i = 2; i <= 10; i++)
    empties += "\t<playlist>\n\t\t<name>playlist " + std::to_string(i) + "</name>\n\t</playlist>\n";
  struct Case {
    const char* what;
    const char* settings;   // userdata/settings.xml, none when null
    const char* playlists;  // userdata/playlists.xml before, none when null
    std::string after;
  } cases[] = {
      {"an existing file", nullptr, "<all><playlist><name>mine</name></playlist></all>",
       "<all><playlist><name>mine</name></playlist></all>"},
      {"a limit of two clips", "<all>\n<maxTracks>2</maxTracks>\n</all>\n", nullptr,
       declaration + "<all>\n\t<playlist>\n\t\t<name>demo</name>\n\t\t<track>videos/smptebars-1280x720.mp4</track>\n"
                     "\t\t<track>videos/testsrc2-640x360.mp4</track>\n\t</playlist>\n" + empties + "</all>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir data;
    for (const char* clip : {"smptebars-1280x720.mp4", "testsrc2-640x360.mp4", "testsrc-640x360.h264"})
      data.write(std::string("videos/") + clip, "");
    if (c.settings) data.write("userdata/settings.xml", c.settings);
    if (c.playlists) data.write("userdata/playlists.xml", c.playlists);
    ASSERT_TRUE(setUp(data.path()));
    EXPECT_EQ(data.read("userdata/playlists.xml"), c.after);
  }
}

}  // namespace
