// The real program on userdata files that are symbolic links into another folder (a
// copy on a memory stick, a synced folder): edits made on the editor and the settings
// screen land in the linked files, and a link that leads nowhere is left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "eventually.h"
#include "process.h"
#include "program_run.h"
#include "screenshot.h"
#include "temp_dir.h"
#include "user_files.h"
#include "xdotool.h"
#include "xvfb.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kPink = 0xFE00C3, kBlue = 0x59B1FF, kOrange = 0xFFB000, kPanel = 0x303030, kWhite = 0xFFFFFF;
// The home menu's boxes (MIX, EDIT, SETTINGS) at a pitch of 114 from x 417, and a row
// of them where only their fill shows.
constexpr int kMenuY = 308, kFillY = kMenuY + 90;
constexpr int boxCentreX(int box) { return 303 + 114 * (box + 1) + 52; }
enum { kMix, kEdit, kSettings };

const char* const kFiles[] = {"playlists.xml", "settings.xml", "midi.xml"};

std::set<std::string> namesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

class LinkedFilesTest : public ::testing::Test {
protected:
  void SetUp() override { fs::create_directories(userdata); }

  ChildProcess& app() { return program.process(); }

  ::testing::AssertionResult waitForScreen(const std::function<bool(const Screenshot&)>& shows, const char* what) {
    return program.waitForScreen(xvfb.display(), scratch.file("screen.xwd"), shows, what);
  }
  ::testing::AssertionResult homeMenu() {
    return waitForScreen(
        [](const Screenshot& s) { return s.rgb(boxCentreX(kMix), kFillY) == kPink && s.rgb(boxCentreX(kEdit), kFillY) == kBlue; },
        "the home menu");
  }

  // The editor from the home menu; `edit` runs there, Escape leaves it (which saves).
  void visitEditor(const std::function<void()>& edit) {
    ASSERT_TRUE(homeMenu());
    xdo.clickAt(boxCentreX(kEdit), kMenuY + 52);
    ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(40, 110) == kPanel; }, "the editor"));
    edit();
    xdo.key("Escape");
    ASSERT_TRUE(homeMenu());
  }
  void visitSettings(const std::function<void()>& edit) {
    ASSERT_TRUE(homeMenu());
    xdo.clickAt(boxCentreX(kSettings), kMenuY + 52);
    ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(boxCentreX(kSettings), kFillY) == kPanel; },
                              "the settings panel"));
    edit();
    xdo.key("Escape");
    ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(boxCentreX(kSettings), kFillY) == kOrange; },
                              "the home menu"));
  }
  void endsWithStatus0() {
    const ExitStatus status = app().stop(kPatience);
    EXPECT_TRUE(status.exitedWith(0)) << status.describe();
    EXPECT_EQ(app().err(), "");
  }

  Xvfb xvfb;
  ProgramRun program;
  TempDir stick;  // the folder the links lead into
  TempDir scratch;
  XDoTool xdo{xvfb.display()};
  const fs::path userdata = program.folder().file("data/userdata");
};

TEST_F(LinkedFilesTest, EditsOnBothScreensGoIntoTheLinkedFilesWhichStayLinkedWithTheirMode) {
  const std::string in[] = {
      "<all><playlist><name>first</name><track>videos/old.mp4</track></playlist></all>",
      "<all><fps>0</fps><ui>0</ui><maxTracks>7</maxTracks></all>",
      "<all><channelIndex>0</channelIndex><track>38</track><effect>45</effect></all>",
  };
  // An absolute link, a relative one, and one relative to a link in the stick's folder.
  fs::create_directories(stick.file("sub"));
  const fs::path targets[] = {stick.file("playlists.xml"), fs::relative(stick.file("settings.xml"), userdata),
                              "midi-link.xml"};
  const fs::path ends[] = {stick.file("playlists.xml"), stick.file("settings.xml"), stick.file("sub/midi.xml")};
  fs::create_symlink(stick.file("sub/midi.xml"), userdata / "midi-link.xml");
  for (int f = 0; f < 3; f++) {
    fs::create_symlink(targets[f], userdata / kFiles[f]);
    stick.write(fs::relative(ends[f], stick.path()), in[f]);
    ASSERT_EQ(chmod(ends[f].c_str(), 0600), 0);
  }

  program.start(xvfb.display());
  ASSERT_NO_FATAL_FAILURE(visitEditor([&] {
    xdo.clickAt(58, 128);  // the first playlist's name
    ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(400, 340) == kPink; }, "the name editor"));
    xdo.type("!");
    xdo.key("Return");
    ASSERT_TRUE(waitForScreen([](const Screenshot& s) { return s.rgb(400, 340) == kPanel; }, "the editor closed"));
  }));
  ASSERT_NO_FATAL_FAILURE(visitSettings([&] {
    xdo.clickAt(40 + 10 + 12, 110 + 40 + 12);  // display framerate
    ASSERT_TRUE(waitForScreen(
        [](const Screenshot& s) {
          for (int y = 5; y < 23; y++)
            for (int x = 5; x < 45; x++)
              if (s.rgb(x, y) == kWhite) return true;
          return false;
        },
        "the frame rate shown"));
  }));
  endsWithStatus0();

  std::vector<int> notes(midiRowTags().size(), 0);
  notes[0] = 38;
  notes[10] = 45;
  const std::string out[] = {
      playlistsFile({{"first!", {"videos/old.mp4"}}}),
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<all>\n<topbar>0</topbar>\n<fps>1</fps>\n"
      "<framerate>25</framerate>\n<ui>0</ui>\n<maxTracks>7</maxTracks>\n</all>\n",
      midiMappingFile(0, notes),
  };
  for (int f = 0; f < 3; f++) {
    SCOPED_TRACE(kFiles[f]);
    ASSERT_TRUE(fs::is_symlink(userdata / kFiles[f]));
    EXPECT_EQ(fs::read_symlink(userdata / kFiles[f]), targets[f]);
    EXPECT_EQ(stick.read(fs::relative(ends[f], stick.path())), out[f]);
    struct stat info;
    ASSERT_EQ(lstat(ends[f].c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
  }
  EXPECT_EQ(namesIn(userdata), (std::set<std::string>{"playlists.xml", "settings.xml", "midi.xml", "midi-link.xml"}));
  EXPECT_EQ(namesIn(stick.path()), (std::set<std::string>{"playlists.xml", "settings.xml", "sub"}));
  EXPECT_EQ(namesIn(stick.file("sub")), std::set<std::string>{"midi.xml"});
}

// Links to a folder that is not there (a stick not plugged in) and links that loop: each
// save says so in one line, and writes nothing anywhere.
TEST_F(LinkedFilesTest, ALinkThatLeadsNowhereOrLoopsGetsOneLineAndNothingWrittenThroughIt) {
  const fs::path targets[] = {stick.file("unplugged/playlists.xml"), "../../absent/settings.xml", "loop.xml"};
  for (int f = 0; f < 3; f++) fs::create_symlink(targets[f], userdata / kFiles[f]);
  fs::create_symlink("midi.xml", userdata / "loop.xml");

  program.start(xvfb.display());
  ASSERT_NO_FATAL_FAILURE(visitEditor([] {}));
  ASSERT_NO_FATAL_FAILURE(visitSettings([] {}));
  endsWithStatus0();

  const std::string lines[] = {
      "warning: userdata/playlists.xml is a link that leads nowhere, it is left as it is and the values stay in memory",
      "warning: userdata/settings.xml is a link that leads nowhere, it is left as it is and the values stay in memory",
      "warning: userdata/midi.xml is a link that loops, it is left as it is and the values stay in memory",
  };
  for (int f = 0; f < 3; f++) {
    SCOPED_TRACE(kFiles[f]);
    EXPECT_EQ(linesMentioning(app().out(), std::string("userdata/") + kFiles[f]), std::vector<std::string>{lines[f]});
    EXPECT_EQ(fs::read_symlink(userdata / kFiles[f]), targets[f]);
  }
  EXPECT_EQ(namesIn(userdata), (std::set<std::string>{"playlists.xml", "settings.xml", "midi.xml", "loop.xml"}));
  EXPECT_TRUE(namesIn(stick.path()).empty());
  EXPECT_FALSE(fs::exists(program.folder().file("absent")));
}

}  // namespace
