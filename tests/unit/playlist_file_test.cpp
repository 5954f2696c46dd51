// userdata/playlists.xml: what a start reads from it and what leaving the editor writes,
// on a temporary data folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app_harness.h"
#include "playlist.h"
#include "userFiles.h"
#include "user_files.h"

namespace fs = std::filesystem;

namespace {

using Paths = std::vector<std::string>;
// Path of the playlists file within the temporary data folder.
const std::string kFile = "userdata/playlists.xml";
// The prologue and opening root tag the program writes; inputs built on it look like the program's
// own files.
const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<all>\n";

using List = PlaylistOnFile;

// Reads back the model held in memory and drives the playlist editor the way the program's loop
// does.
class PlaylistFile : public AppHarness {
protected:
  c_playlist* p() { return app->playlist; }
  // Only the first nbFamilles lists and, of each, the first trackCount paths count, so entries
  // past them are ignored.
  std::vector<List> lists() {
    std::vector<List> out;
    for (int i = 0; i < p()->nbFamilles; i++) {
      List l{p()->familles[i].name, {}};
      for (int j = 0; j < p()->familles[i].trackCount; j++) l.tracks.push_back(p()->familles[i].trackList[j].path);
      out.push_back(l);
    }
    return out;
  }
  // Shows the editor for a frame and leaves it with Escape, as the performer does.
  void visitEditor() {
    // Setting both state and nextState keeps the frame in the editor; the save happens on leaving
    // it with Escape, and home is reached after the following frames.
    app->state = app->nextState = STATE_PLAYLISTS;
    driver->frame();
    driver->key(OF_KEY_ESC);
    driver->frame(2);
    ASSERT_EQ(app->state, STATE_HOME);
  }
};

// A missing file gives no playlists and is not created by the start itself; the first save writes
// just the prologue and an empty root.
TEST_F(PlaylistFile, WithoutAFileThereAreNoPlaylistsAndLeavingTheEditorWritesTheEmptyList) {
  EXPECT_EQ(p()->nbFamilles, 0);
  EXPECT_FALSE(exists(kFile));
  visitEditor();
  EXPECT_EQ(read(kFile), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<all>\n</all>\n");
}

TEST_F(PlaylistFile, TwoPlaylistsAreWrittenLineByLineAndReadBack) {
  // The second playlist has its track before its name; the reader takes either order, the writer
  // puts the name first.
  restartWith({{kFile, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><all><playlist><name>first</name>"
                       "<track>videos/a.mp4</track><track>CAMERA</track></playlist>"
                       "<playlist><track>videos/sub/b.h264</track><name>second</name></playlist></all>"}});
  const std::vector<List> expected = {{"first", {"videos/a.mp4", "CAMERA"}}, {"second", {"videos/sub/b.h264"}}};
  EXPECT_EQ(lists(), expected);
  visitEditor();
  EXPECT_EQ(read(kFile),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<all>\n"
            "\t<playlist>\n"
            "\t\t<name>first</name>\n"
            "\t\t<track>videos/a.mp4</track>\n"
            "\t\t<track>CAMERA</track>\n"
            "\t</playlist>\n"
            "\t<playlist>\n"
            "\t\t<name>second</name>\n"
            "\t\t<track>videos/sub/b.h264</track>\n"
            "\t</playlist>\n"
            "</all>\n");
  // A restart with no files given reads the file just written, giving the same lists.
  restartWith({});
  EXPECT_EQ(lists(), expected);
}

// &, < and > become entities when written and come back as they were; non-ASCII text, tabs and
// blanks at either end are kept as they are.
TEST_F(PlaylistFile, NamesAndPathsRoundTripEscapedWithNonAsciiAndTabs) {
  const std::vector<List> held = {
      {"rock & <roll> > all", {"videos/a&b.mp4", "videos/<x>.mp4", "videos/caf\u00e9 \u266b.mp4"}},
      {"\u00e9t\u00e9\tnuit \u00e0 Z\u00fcrich", {"videos/\u00c5\u00e6\u00f8.h264"}},
      {"  blanks kept  ", {" videos/a.mp4 "}},
  };
  // The model is filled directly and saved without the editor.
  p()->nbFamilles = 3;
  for (int i = 0; i < 3; i++) {
    p()->familles[i].name = held[i].name;
    p()->familles[i].trackCount = static_cast<int>(held[i].tracks.size());
    for (size_t j = 0; j < held[i].tracks.size(); j++) p()->familles[i].trackList[j].path = held[i].tracks[j];
  }
  p()->saveXML();
  EXPECT_EQ(read(kFile), playlistsFile({{"rock &amp; &lt;roll&gt; &gt; all",
                                  {"videos/a&amp;b.mp4", "videos/&lt;x&gt;.mp4", "videos/caf\u00e9 \u266b.mp4"}},
                                 {"\u00e9t\u00e9\tnuit \u00e0 Z\u00fcrich", {"videos/\u00c5\u00e6\u00f8.h264"}},
                                 {"  blanks kept  ", {" videos/a.mp4 "}}}));
  restartWith({});
  EXPECT_EQ(lists(), held);
}

// Each held name is saved as its written form, and a restart reads back readBack. The byte 0xE9
// becomes its UTF-8 character; in the cut sequence the whole é stays and the lone lead byte is
// taken as Latin-1. U+FFFE and U+FFFF are not XML characters and are dropped. A carriage return is
// written as &#13; so the parser keeps it.
TEST_F(PlaylistFile, TextThatADocumentCannotHoldIsMadeReadableWhenWritten) {
  struct Case {
    std::string held, written, readBack;
  } cases[] = {
      {"a\x01" "b\x1f" "c", "abc", "abc"},                       // control characters left out
      {"caf\xe9", "caf\u00e9", "caf\u00e9"},                     // a Latin-1 byte becomes its character
      {"\xc3\xa9\xc3", "\u00e9\u00c3", "\u00e9\u00c3"},          // a cut sequence too
      {"tab\there", "tab\there", "tab\there"},
      {"x\uffffy\ufffe", "xy", "xy"},                              // no XML characters either
      // A parser reads a carriage return written as it is as a line feed.
      {"cr\rlf\r\n", "cr&#13;lf&#13;\n", "cr\rlf\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.written);
    p()->nbFamilles = 1;
    p()->familles[0].name = c.held;
    p()->familles[0].trackCount = 0;
    p()->saveXML();
    EXPECT_EQ(read(kFile), playlistsFile({{c.written, {}}}));
    // The restart reads what this case saved, so each case checks its own round trip.
    restartWith({});
    ASSERT_EQ(p()->nbFamilles, 1);
    EXPECT_EQ(p()->familles[0].name, c.readBack);
  }
}

// In the written file each ../../../ in a path is dropped, so ../../../../data/z.mp4 keeps
// ../data/z.mp4 and a path going two levels up stays as it is; the path held in memory is
// unchanged.
TEST_F(PlaylistFile, ThePathRewriteChangesTheFileButNotTheMemory) {
  struct Case {
    const char* held;
    const char* written;
  } cases[] = {
      {"../../../data/videos/loop.mp4", "data/videos/loop.mp4"},
      {"../../../data/x/../../../data/y.mp4", "data/x/data/y.mp4"},
      {"../../../../data/z.mp4", "../data/z.mp4"},
      {"videos/../../../database.mp4", "videos/database.mp4"},
      {"../../data/videos/a.mp4", "../../data/videos/a.mp4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    p()->nbFamilles = 1;
    p()->familles[0].name = "n";
    p()->familles[0].trackCount = 1;
    p()->familles[0].trackList[0].path = c.held;
    p()->saveXML();
    EXPECT_EQ(read(kFile), playlistsFile({{"n", {c.written}}}));
    EXPECT_EQ(p()->familles[0].trackList[0].path, c.held);
  }
  // A path read back is used as it stands.
  restartWith({});
  EXPECT_EQ(p()->familles[0].trackList[0].path, "../../data/videos/a.mp4");
}

// The reader keeps at most 50 playlists and maxTracks tracks each (10 of 12, or none at 0), keeps
// blanks and line ends, takes a root of another name and an all nested inside one, reads a missing
// or empty name as empty, counts other element children as empty playlists after the real ones,
// skips comments and text, keeps tracks naming missing clips, and reads UTF-16 in either byte
// order.
TEST_F(PlaylistFile, TheReaderKeepsToItsLimitsAndToleratesOtherShapes) {
  std::string sixty = kHead;
  for (int i = 0; i < 60; i++) sixty += "<playlist><name>p" + std::to_string(i) + "</name></playlist>";
  sixty += "</all>";
  std::string twelve = kHead + "<playlist><name>long</name>";
  for (int j = 0; j < 12; j++) twelve += "<track>t" + std::to_string(j) + "</track>";
  twelve += "</playlist></all>";
  Paths ten;
  for (int j = 0; j < 10; j++) ten.push_back("t" + std::to_string(j));
  std::vector<List> fifty;
  for (int i = 0; i < 50; i++) fifty.push_back({"p" + std::to_string(i), {}});

  struct Case {
    const char* what;
    std::string settings, file;
    std::vector<List> read;
  } cases[] = {
      {"60 playlists", "", sixty, fifty},
      {"12 tracks with maxTracks 10", "<all><maxTracks>10</maxTracks></all>", twelve, {{"long", ten}}},
      {"maxTracks 0", "<all><maxTracks>0</maxTracks></all>", twelve, {{"long", {}}}},
      {"blanks and line ends kept", "", kHead + "<playlist><name>\n  a b \n</name><track> v.mp4\t</track></playlist></all>",
       {{"\n  a b \n", {" v.mp4\t"}}}},
      {"another root", "", "<root><playlist><name>r</name><track>x</track></playlist></root>", {{"r", {"x"}}}},
      {"all inside another root", "", "<top><all><playlist><name>in</name></playlist></all><x/></top>", {{"in", {}}}},
      {"no name", "", kHead + "<playlist><track>x</track><name/></playlist><playlist><track>y</track></playlist></all>",
       {{"", {"x"}}, {"", {"y"}}}},
      {"other children count as empty playlists", "",
       kHead + "<note>n</note><playlist><name>a</name><track>x</track></playlist><name>root name</name>"
               "<playlist><name>b</name></playlist></all>",
       {{"a", {"x"}}, {"b", {}}, {"", {}}, {"", {}}}},
      {"comments and text are no children", "", kHead + "<!-- c -->text<playlist><name>a</name></playlist></all>",
       {{"a", {}}}},
      {"empty root", "", kHead + "</all>", {}},
      {"a track naming a missing clip", "", kHead + "<playlist><name>a</name><track>videos/gone.mp4</track></playlist></all>",
       {{"a", {"videos/gone.mp4"}}}},
      {"a document type", "", "<?xml version=\"1.0\"?>\n<!DOCTYPE all>\n<all><playlist><name>d</name></playlist></all>",
       {{"d", {}}}},
      {"UTF-16 LE", "", utf16WithByteOrderMark("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<all><playlist><name>\xC3\xA9</name><track>x</track></playlist></all>", false),
       {{"\xC3\xA9", {"x"}}}},
      {"UTF-16 BE", "", utf16WithByteOrderMark("<all><playlist><name>b\xC3\xA9</name></playlist></all>", true),
       {{"b\xC3\xA9", {}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clearing userdata makes each case start without files left by the last.
    fs::remove_all(data.dir().file("userdata"));
    std::map<std::string, std::string> files = {{kFile, c.file}};
    // settings.xml is written only for the cases that set maxTracks; the others start without it.
    if (!c.settings.empty()) files["userdata/settings.xml"] = c.settings;
    restartWith(files);
    EXPECT_EQ(lists(), c.read);
    // The next save writes what was read, in the program's own form.
    visitEditor();
    EXPECT_EQ(read(kFile), playlistsFile(c.read));
  }
}

// Three starts, each on a file that is refused: one without its closing root tag, one of binary
// bytes, one whose document type declares an entity. Each is renamed aside under a suffix not yet
// taken, so none overwrites an earlier one, and one warning names the new name.
TEST_F(PlaylistFile, AFileThatDoesNotParseIsRenamedAsideBeforeTheEmptyListGoesOn) {
  const std::string first = kHead + "<playlist><name>by hand</name><track>videos/a.mp4</track></playlist>\n";
  const char binary[] = "\x89PNG\r\n\x1a\n\0\0\0binary";
  const std::string second(binary, sizeof binary - 1);
  const std::string third = "<!DOCTYPE all [<!ENTITY n \"name\">]>\n<all><playlist><name>&n;</name></playlist></all>\n";
  const std::pair<std::string, std::string> starts[] = {
      {first, ".unreadable"}, {second, ".unreadable.1"}, {third, ".unreadable.2"}};
  for (const auto& [bytes, suffix] : starts) {
    const std::string out = restartWith({{kFile, bytes}});
    EXPECT_EQ(p()->nbFamilles, 0);
    EXPECT_FALSE(exists(kFile));
    const std::string aside = kFile + suffix;
    EXPECT_EQ(read(aside), bytes);
    EXPECT_EQ(linesMentioning(out, ".unreadable"),
              std::vector<std::string>{"warning: " + kFile + " is not readable XML, it is kept as " + aside});
    // The editor's save writes a fresh empty list at the old name.
    visitEditor();
    EXPECT_EQ(read(kFile), playlistsFile({}));
  }
  // All three files set aside are still whole.
  for (const auto& [bytes, suffix] : starts) EXPECT_EQ(read(kFile + suffix), bytes);
  // A file that parses stays where it is.
  const std::string out = restartWith({});
  EXPECT_TRUE(linesMentioning(out, ".unreadable").empty());
  EXPECT_EQ(read(kFile), playlistsFile({}));
  EXPECT_FALSE(exists(kFile + ".unreadable.3"));
}

TEST_F(PlaylistFile, ABigFileIsReadUpToTheModelsLimitsAndOneBeyondTheFilesLimitsIsKeptAside) {
  // More than the model holds, with paths as long as the system allows: about 15 MB.
  const std::string longPath = "videos/" + std::string(4080, 'v') + ".mp4";
  std::string full = kHead;
  for (int i = 0; i < 60; i++) {
    full += "<playlist><name>" + std::string(1000, 'n') + "</name>";
    for (int j = 0; j < 60; j++) full += "<track>" + longPath + "</track>";
    full += "</playlist>";
  }
  full += "</all>";
  ASSERT_GT(full.size(), 14u << 20);
  restartWith({{kFile, full}});
  ASSERT_EQ(p()->nbFamilles, 50);
  EXPECT_EQ(p()->familles[49].trackCount, 50);
  EXPECT_EQ(p()->familles[49].trackList[49].path, longPath);
  EXPECT_EQ(p()->familles[49].name.size(), 1000u);

  // Far more elements than any playlists file needs, or more bytes: refused unread.
  std::string many = kHead;
  // 2000 playlists of 62 elements each (playlist, name and 60 tracks), and below a single name of
  // kPlaylistsMaxBytes bytes, which alone makes the file longer than that limit.
  for (int i = 0; i < 2000; i++) {
    many += "<playlist><name>p</name>";
    for (int j = 0; j < 60; j++) many += "<track>videos/" + std::to_string(j) + ".mp4</track>";
    many += "</playlist>";
  }
  many += "</all>";
  const std::string big = kHead + "<playlist><name>" + std::string(kPlaylistsMaxBytes, 'n') + "</name></playlist></all>";
  for (const auto& [what, bytes] : {std::pair<const char*, const std::string&>{"many", many}, {"big", big}}) {
    SCOPED_TRACE(what);
    // Clearing userdata each time lets each refused file take the plain .unreadable suffix.
    fs::remove_all(data.dir().file("userdata"));
    restartWith({{kFile, bytes}});
    EXPECT_EQ(p()->nbFamilles, 0);
    EXPECT_EQ(read(kFile + ".unreadable"), bytes);
  }
}

TEST_F(PlaylistFile, ASaveThatFailsIsReportedAndThePlaylistsStay) {
  // A directory that is not empty stands at the file's path, so the save cannot put the file
  // there.
  fs::create_directories(data.dir().file(kFile + "/blocked"));
  p()->nbFamilles = 1;
  p()->familles[0].name = "kept";
  app->state = app->nextState = STATE_PLAYLISTS;
  driver->frame();
  // Output is captured around the Escape and the frames that save and go home.
  testing::internal::CaptureStdout();
  driver->key(OF_KEY_ESC);
  driver->frame(2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(linesMentioning(out, "playlists.xml"),
            std::vector<std::string>{"warning: userdata/playlists.xml could not be saved, the values stay in memory"});
  // The failed save does not keep the app in the editor, and neither the directory nor the model
  // is touched.
  EXPECT_EQ(app->state, STATE_HOME);
  EXPECT_TRUE(fs::is_directory(data.dir().file(kFile + "/blocked")));
  EXPECT_EQ(p()->familles[0].name, "kept");
}

// A process killed in the middle of the save (here by the file size limit) leaves the
// old file whole; one that is not killed leaves the new one.
TEST_F(PlaylistFile, ACrashInTheMiddleOfASaveLeavesAFileThatParses) {
  // The old file holds one playlist; the model then holds 50 playlists of 10 tracks, far more than
  // the old file's size plus 200 bytes.
  p()->nbFamilles = 1;
  p()->familles[0].name = "old";
  p()->saveXML();
  const std::string old = read(kFile);
  p()->nbFamilles = 50;
  for (s_famille& f : p()->familles) {
    f.name = "new";
    f.trackCount = 10;
    for (int j = 0; j < 10; j++) f.trackList[j].path = "videos/some clip of a fair length.mp4";
  }
  struct Case {
    rlim_t limit;
    bool killed;
  } cases[] = {{old.size() + 200, true}, {RLIM_INFINITY, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.killed);
    // The save runs in a forked child so the size limit and the kill hit only it; the parent then
    // checks the file.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // No core files, and a write past the limit raises SIGXFSZ, which kills the child; failing
      // to set either limit exits with 2.
      rlimit noCore{0, 0}, size{c.limit, c.limit};
      if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(2);
      p()->saveXML();
      // _exit ends the child without running the exit handlers of the forked copy.
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.killed) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
      // Killed mid-save, the file still holds exactly the old bytes.
      EXPECT_EQ(read(kFile), old);
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // In both cases whatever is at the path parses.
    ofXml xml;
    EXPECT_TRUE(xml.loadFromBuffer(read(kFile)));
  }
  // The unlimited save of the second child is what a restart reads.
  restartWith({});
  EXPECT_EQ(p()->nbFamilles, 50);
  EXPECT_EQ(p()->familles[49].trackCount, 10);
}

}  // namespace
