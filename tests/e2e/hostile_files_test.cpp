// The real program started on damaged or hostile files in userdata: it reaches the home
// menu every time, keeps aside what it cannot read, and clears what interrupted saves
// left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
#include "eventually.h"
#include "process.h"
#include "program_run.h"
#include "screenshot.h"
#include "temp_dir.h"
#include "xdotool.h"
#include "xvfb.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;


// Below the labels of the home menu's first two boxes (MIX pink, EDIT blue), at the
// window's origin: only the home menu shows these there.
constexpr int kMenuX = (1280 - 674) / 2, kMenuY = (720 - 104) / 2;
constexpr int kFillY = kMenuY + 90;
constexpr int kMixX = kMenuX + 114 + 52, kEditX = kMenuX + 2 * 114 + 52;
constexpr uint32_t kPink = 0xFE00C3, kBlue = 0x59B1FF;

std::string nested(const std::string& tag, int depth) {
  std::string inner;
  for (int i = 0; i < depth; i++) inner += "<" + tag + ">";
  inner += "1";
  for (int i = 0; i < depth; i++) inner += "</" + tag + ">";
  return "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<all>\n" + inner + "\n</all>\n";
}

class HostileFilesTest : public ::testing::Test {
protected:
  // Starts the program on what `prepare` put in data/userdata, waits for the home menu
  // and ends the program with a termination signal. Returns its standard output.
  std::string startAndReachHome(const std::function<void(const fs::path&)>& prepare) {
    ProgramRun program;
    const fs::path userdata = program.folder().file("data/userdata");
    fs::create_directories(userdata);
    prepare(userdata);
    program.start(xvfb.display());
    ChildProcess& app = program.process();
    const auto deadline = Clock::now() + kPatience;
    for (;;) {
      if (!app.running()) {
        ADD_FAILURE() << "the program ended; stdout:\n" << app.out() << "\nstderr:\n" << app.err();
        return app.out();
      }
      if (!xdo.visibleWindows("^Corvanel$").empty()) {
        const Screenshot shot = Screenshot::take(xvfb.display(), scratch.file("screen.xwd"));
        if (shot.rgb(kMixX, kFillY) == kPink && shot.rgb(kEditX, kFillY) == kBlue) break;
      }
      if (Clock::now() >= deadline) {
        ADD_FAILURE() << "no home menu; stdout:\n" << app.out() << "\nstderr:\n" << app.err();
        return app.out();
      }
    }
    const ExitStatus status = app.stop(kPatience);
    EXPECT_TRUE(status.exitedWith(0)) << status.describe();
    EXPECT_EQ(app.err(), "");
    check(userdata);
    return app.out();
  }

  std::function<void(const fs::path&)> check = [](const fs::path&) {};
  Xvfb xvfb;
  TempDir scratch;
  XDoTool xdo{xvfb.display()};
};

std::string slurp(const fs::path& file) {
  std::string text;
  FILE* in = fopen(file.c_str(), "rb");
  if (in == nullptr) return "(missing)";
  char chunk[65536];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, in)) > 0;) text.append(chunk, n);
  fclose(in);
  return text;
}

void writeFile(const fs::path& file, const std::string& bytes) {
  FILE* out = fopen(file.c_str(), "wb");
  ASSERT_NE(out, nullptr) << file;
  ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
  fclose(out);
}

// Each file that once crashed, stalled or blocked the start, then lost the performer's
// settings: now the program starts, and the file is renamed aside whole, with one line.
TEST_F(HostileFilesTest, AFileThatCannotBeReadIsRenamedAsideAndTheHomeMenuShows) {
  const std::string huge = "<all><!--" + std::string(50 << 20, 'c') + "--></all>";
  struct Case {
    std::string file, why, bytes;  // bytes empty: a FIFO
  } cases[] = {
      // Too large already, and too deep for the XML reader once below the size limit.
      {"settings.xml", "is larger than 65536 bytes", nested("fps", 90000)},
      {"midi.xml", "is larger than 65536 bytes", nested("channelIndex", 90000)},
      {"settings.xml", "is not readable XML", nested("fps", 3000)},
      {"midi.xml", "is not readable XML", nested("channelIndex", 2000)},
      {"settings.xml", "is larger than 65536 bytes", huge},
      {"playlists.xml", "is larger than 16777216 bytes", huge},
      {"settings.xml", "is not a regular file", ""},
      {"midi.xml", "is not a regular file", ""},
      {"playlists.xml", "is not a regular file", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + c.why);
    check = [&](const fs::path& userdata) {
      EXPECT_FALSE(fs::exists(userdata / c.file));
      const fs::path aside = userdata / (c.file + ".unreadable");
      if (c.bytes.empty()) {
        EXPECT_TRUE(fs::is_fifo(aside));
      } else {
        EXPECT_TRUE(slurp(aside) == c.bytes) << "the file kept aside is not the file whole";
      }
    };
    const std::string out = startAndReachHome([&](const fs::path& userdata) {
      if (c.bytes.empty()) {
        ASSERT_EQ(mkfifo((userdata / c.file).c_str(), 0600), 0);
      } else {
        writeFile(userdata / c.file, c.bytes);
      }
    });
    const std::string line = "warning: userdata/" + c.file + " " + c.why + ", it is kept as userdata/" + c.file +
                             ".unreadable\n";
    EXPECT_NE(out.find(line), std::string::npos) << out;
    EXPECT_EQ(out.find("unreadable"), out.rfind("unreadable")) << "more than one line: " << out;
  }
}

// Temporary files of saves killed half-way: the program's own go, anything else stays.
TEST_F(HostileFilesTest, LeftoverTemporaryFilesAreRemovedAtStart) {
  pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  const std::string pid = std::to_string(ended);
  const std::vector<std::string> leftovers = {".settings.xml.tmp-" + pid + "-0", ".midi.xml.tmp-" + pid + "-1",
                                              ".playlists.xml.tmp-" + pid + "-7"};
  const std::string settings = "<all><fps>1</fps></all>";
  check = [&](const fs::path& userdata) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(userdata)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"notes.txt", "settings.xml"}));
    EXPECT_EQ(slurp(userdata / "settings.xml"), settings);
  };
  const std::string out = startAndReachHome([&](const fs::path& userdata) {
    for (const std::string& name : leftovers) writeFile(userdata / name, "<all><fps>");
    writeFile(userdata / "notes.txt", "mine");
    writeFile(userdata / "settings.xml", settings);
  });
  EXPECT_EQ(out.find("warning: userdata/"), std::string::npos) << out;
}

// A playlist named by 15 MB of text (the file under its 16 MB bound): the editor and the
// chooser draw their frames with the name across them, the program goes on, and leaving
// the editor saves the file byte for byte.
TEST_F(HostileFilesTest, APlaylistNameOf15MegabytesIsShownAndSavedWhole) {
  std::string name;
  while (name.size() < (15u << 20)) name += "caf\xC3\xA9 &amp; th\xC3\xA9 long name ";
  const std::string file = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<all>\n\t<playlist>\n\t\t<name>" + name +
                           "</name>\n\t\t<track>videos/a.mp4</track>\n\t</playlist>\n</all>\n";
  ASSERT_LT(file.size(), 16u << 20);
  ProgramRun program;
  const fs::path userdata = program.folder().file("data/userdata");
  fs::create_directories(userdata);
  writeFile(userdata / "playlists.xml", file);
  program.start(xvfb.display());
  ChildProcess& app = program.process();
  // Waits for a screenshot that `shows`, while the program runs.
  const auto waitFor = [&](const std::function<bool(const Screenshot&)>& shows, const char* what) {
    const auto deadline = Clock::now() + kPatience;
    for (;;) {
      if (!app.running()) return ::testing::AssertionFailure() << "the program ended before " << what << ":\n" << app.err();
      if (!xdo.visibleWindows("^Corvanel$").empty() && shows(Screenshot::take(xvfb.display(), scratch.file("s.xwd"))))
        return ::testing::AssertionSuccess();
      if (Clock::now() >= deadline) return ::testing::AssertionFailure() << "no " << what;
    }
  };
  const auto whiteIn = [](const Screenshot& shot, int x, int y, int w, int h) {
    int white = 0;
    for (int py = y; py < y + h; py++)
      for (int px = x; px < x + w; px++) white += shot.rgb(px, py) == 0xFFFFFF;
    return white;
  };
  const auto home = [&](const Screenshot& s) { return s.rgb(kMixX, kFillY) == kPink && s.rgb(kEditX, kFillY) == kBlue; };
  ASSERT_TRUE(waitFor(home, "home menu"));

  // The editor: the name runs along its row's strip (panel corner at (40, 110)) to the
  // strip's far end, which a short name would not reach.
  xdo.key("Right");
  xdo.key("Return");
  ASSERT_TRUE(waitFor(
      [&](const Screenshot& s) {
        return s.rgb(1005, 116) == kPink && whiteIn(s, 80, 117, 100, 14) > 40 && whiteIn(s, 900, 117, 100, 14) > 40;
      },
      "editor with the name"));
  xdo.key("Escape");
  ASSERT_TRUE(waitFor(home, "home menu after the editor"));
  EXPECT_TRUE(slurp(userdata / "playlists.xml") == file) << "the file saved is not the file read";

  // The chooser: the one playlist's name in white from the panel on to the window's edge.
  xdo.key("Left");
  xdo.key("Return");
  ASSERT_TRUE(waitFor(
      [&](const Screenshot& s) { return whiteIn(s, 42, 350, 200, 22) > 60 && whiteIn(s, 1000, 350, 270, 22) > 60; },
      "chooser with the name"));
  xdo.key("Escape");
  ASSERT_TRUE(waitFor(home, "home menu after the chooser"));
  ASSERT_TRUE(app.running());
  const ExitStatus status = app.stop(kPatience);
  EXPECT_TRUE(status.exitedWith(0)) << status.describe();
  EXPECT_TRUE(slurp(userdata / "playlists.xml") == file);
}

}  // namespace
