// The real program's playlist editor under a private X server, driven with real drags,
// clicks and key presses, on clips made by the test: what it shows and what it writes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "clips.h"
#include "eventually.h"
#include "pixels.h"
#include "process.h"
#include "program_run.h"
#include "screenshot.h"
#include "temp_dir.h"
#include "text_mask.h"
#include "xdotool.h"
#include "xvfb.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kPink = 0xFE00C3, kBlue = 0x59B1FF, kPanel = 0x303030;
const std::string kFile = "data/userdata/playlists.xml";

// Window coordinates of the editor: the panel's corner is (40, 110).
int explorerRowY(int row) { return 160 + 20 * row; }
constexpr int kExplorerX = 1080;
int slotX(int j) { return 50 + 96 * j; }
int slotY(int i) { return 155 + 90 * i; }

class EditorTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The clip folder, listed by name: 0 big.mp4, 1 good.mp4, 2 sub/, 3.. the 30 fillers.
    fs::create_directories(program.folder().file("data/videos/sub"));
    fs::copy_file(clips.numbered("good.mp4", 640, 360, 8, 2), program.folder().file("data/videos/good.mp4"));
    fs::copy_file(clips.pattern("big.mp4", 1920, 1080, 2, 25), program.folder().file("data/videos/big.mp4"));
    program.folder().write("data/videos/sub/inner.mp4", "");
    for (int i = 0; i < 30; i++) program.folder().write("data/videos/z" + std::to_string(100 + i) + ".txt", "");
    program.folder().write(kFile,
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<all>\n"
                           "<playlist><name>first</name><track>videos/old.mp4</track></playlist>\n"
                           "<playlist><name>second</name></playlist>\n</all>\n");
    // A French keyboard has é, è, à and ç on keys of their own: xdotool types them
    // without remapping a key code while the program runs, which the program may see late.
    ProcessOptions layout;
    layout.argv = {"setxkbmap", "-display", xvfb.display(), "fr"};
    ChildProcess setxkbmap(layout);
    const auto status = setxkbmap.waitExit(kPatience);
    ASSERT_TRUE(status && status->exitedWith(0)) << setxkbmap.err();
    program.start(xvfb.display());
  }

  ChildProcess& app() { return program.process(); }
  uint32_t at(const Screenshot& s, int x, int y) { return s.rgb(x, y); }
  Screenshot screen() { return Screenshot::take(xvfb.display(), scratch.file("screen.xwd")); }

  // Polls screenshots until one satisfies `shows`.
  ::testing::AssertionResult waitForScreen(const std::function<bool(const Screenshot&)>& shows, const char* what) {
    const auto deadline = Clock::now() + kPatience;
    for (;;) {
      if (shows(screen())) return ::testing::AssertionSuccess();
      if (!app().running()) return ::testing::AssertionFailure() << "the program ended; stderr:\n" << app().err();
      if (Clock::now() >= deadline) return ::testing::AssertionFailure() << "never showed " << what;
    }
  }
  ::testing::AssertionResult waitForFile(const std::string& content) {
    const auto deadline = Clock::now() + kPatience;
    std::string seen;
    while (Clock::now() < deadline) {
      if (fs::exists(program.folder().file(kFile)) && (seen = program.folder().read(kFile)) == content)
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the file holds:\n" << seen;
  }

  // From the start to the editor screen through the home menu's EDIT box.
  void reachEditor() {
    ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(303 + 228 + 52, 308 + 90) == kBlue; },
                              "the home menu"));
    xdo.clickAt(303 + 228 + 52, 308 + 52);
    ASSERT_TRUE(waitForScreen(
        [](const Screenshot& s) { return s.rgb(40, 110) == kPanel && s.rgb(45, 115) == kPink; }, "the editor"));
  }

  TestClips clips;
  Xvfb xvfb;
  ProgramRun program;
  TempDir scratch;
  XDoTool xdo{xvfb.display()};
};

TEST_F(EditorTest, DragsRenamesAndPreviewsThenLeavingWritesTheFile) {
  ASSERT_NO_FATAL_FAILURE(reachEditor());

  // A 640 x 360 clip dragged onto the first slot of the second playlist stands there.
  ASSERT_EQ(screen().rgb(slotX(0) + 45, slotY(1) + 30), 0x202020u);
  xdo.drag({{kExplorerX, explorerRowY(1)}, {700, 300}, {slotX(0) + 30, slotY(1) + 20}});
  ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(slotX(0) + 45, slotY(1) + 30) == 0; },
                            "the clip in its slot"));
  EXPECT_TRUE(app().waitForOut(
      [](const std::string& out) { return out.find("add track:  1 0 videos/good.mp4\n") != std::string::npos; }, kPatience));

  // A 1920 x 1080 clip brings up the red bar above the panel, and changes nothing.
  xdo.drag({{kExplorerX, explorerRowY(0)}, {600, 300}, {slotX(1) + 30, slotY(1) + 20}});
  ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(41, 81) == 0xFF0000 && s.rgb(1238, 108) == 0xFF0000; },
                            "the notification bar"));
  ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(41, 81) == 0; }, "the bar gone after its frames"));
  EXPECT_EQ(screen().rgb(slotX(1) + 45, slotY(1) + 30), 0x202020u);

  // Into the sub-folder and back by the header.
  xdo.clickAt(kExplorerX, explorerRowY(2));
  auto headerBlue = [](const Screenshot& s) {
    int n = 0;
    for (int x = 1055; x < 1240; x++)
      for (int y = 112; y < 128; y++) n += s.rgb(x, y) == kBlue;
    return n;
  };
  ASSERT_TRUE(waitForScreen([&](const Screenshot& s) { return headerBlue(s) > 20; }, "the sub-folder"));
  xdo.clickAt(1100, 118);
  ASSERT_TRUE(waitForScreen([&](const Screenshot& s) { return headerBlue(s) == 0; }, "the root again"));

  // One step down: the stripes follow the entries, so the first row loses its stripe.
  ASSERT_EQ(screen().rgb(1214, explorerRowY(0)), 0x303030u);
  xdo.clickAt(1228, 596);
  ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(1214, explorerRowY(0)) == 0x404040; }, "a scroll"));

  // Renaming the first playlist, accented characters included.
  xdo.clickAt(58, 128);
  ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(400, 340) == kPink; }, "the name editor"));
  for (int k = 0; k < 5; k++) xdo.key("BackSpace");
  xdo.type("No\u00e9 \u00e0 S\u00e8te, \u00e7a");
  xdo.key("Return");
  ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(400, 340) == kPanel; }, "the editor closed"));

  // The preview of the new clip fills the window with its frames, Escape goes back.
  xdo.clickAt(slotX(0) + 12, slotY(1) + 28);
  ASSERT_TRUE(waitForScreen(
      [](const Screenshot& s) {
        for (int k = 0; k < 8; k++)
          if (near(s.rgb(640, 200), numberedUpperColour(k)) && near(s.rgb(640, 540), numberedLowerColour(k)) &&
              near(s.rgb(1270, 700), numberedLowerColour(k)))
            return true;
        return false;
      },
      "the clip's frames full screen"));
  xdo.key("Escape");
  ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(40, 110) == kPanel; }, "the editor again"));

  // Escape leaves: the file holds the new track and the new name, byte for byte.
  xdo.key("Escape");
  EXPECT_TRUE(waitForFile("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<all>\n"
                          "\t<playlist>\n\t\t<name>No\u00e9 \u00e0 S\u00e8te, \u00e7a</name>\n"
                          "\t\t<track>videos/old.mp4</track>\n\t</playlist>\n"
                          "\t<playlist>\n\t\t<name>second</name>\n"
                          "\t\t<track>videos/good.mp4</track>\n\t</playlist>\n</all>\n"));
  ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(303 + 228 + 52, 308 + 90) == kBlue; },
                            "the home menu"));
  // Its EDIT box counts the two playlists: black text in the interface font on the box.
  const int editX = 303 + 228;
  const auto count = interfaceTextPixels("2 playslists", 9, editX + 6, 308 + 32);
  EXPECT_TRUE(waitForScreen(
      [&](const Screenshot& s) { return pixelsOf(s, 0x000000, editX, 308 + 22, 104, 20) == count; },
      "the count of two playlists"));
  const ExitStatus status = app().stop(kPatience);
  EXPECT_TRUE(status.exitedWith(0)) << status.describe();
  EXPECT_EQ(app().err(), "");
}

// Ending the program while the editor is shown leaves the screen, which saves it.
TEST_F(EditorTest, ATerminationSignalOnTheEditorSavesItsEdits) {
  ASSERT_NO_FATAL_FAILURE(reachEditor());
  xdo.drag({{kExplorerX, explorerRowY(1)}, {500, 200}, {slotX(3) + 30, slotY(0) + 20}});
  ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(slotX(1) + 45, slotY(0) + 30) == 0; },
                            "the clip after the first one"));
  xdo.clickAt(58, 128 + 90);
  ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(400, 340) == kPink; }, "the name editor"));
  xdo.type("!");
  xdo.key("Return");
  ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(400, 340) == kPanel; }, "the editor closed"));

  const ExitStatus status = app().stop(kPatience);
  EXPECT_TRUE(status.exitedWith(0)) << status.describe();
  EXPECT_EQ(program.folder().read(kFile),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<all>\n"
            "\t<playlist>\n\t\t<name>first</name>\n"
            "\t\t<track>videos/old.mp4</track>\n\t\t<track>videos/good.mp4</track>\n\t</playlist>\n"
            "\t<playlist>\n\t\t<name>second!</name>\n\t</playlist>\n</all>\n");
  EXPECT_EQ(app().err(), "");
}

}  // namespace
