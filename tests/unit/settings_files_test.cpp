// userdata/settings.xml and userdata/midi.xml: what a start reads from them and what
// leaving the settings screen writes, on a temporary data folder with no MIDI port.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app_harness.h"
#include "button.h"
#include "midiInput.h"
#include "options.h"
#include "user_files.h"

namespace fs = std::filesystem;

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";

class SettingsFiles : public AppHarness {
protected:
  // Shows the settings screen for a frame, then leaves it with Escape.
  void visitSettings() {
    app->state = app->nextState = STATE_SETTINGS;
    driver->frame();
    driver->key(OF_KEY_ESC);
    driver->frame(2);
    ASSERT_EQ(app->state, STATE_HOME);
  }
  // The notes of all 34 rows, in the order of the mapping file.
  std::vector<int> notes() const {
    std::vector<int> out;
    c_options* o = app->options;
    for (c_midiInput* r : o->tracks) out.push_back(r->pitch);
    for (c_midiInput* r : o->effects) out.push_back(r->pitch);
    for (c_midiInput* r : o->presets) out.push_back(r->pitch);
    for (c_midiInput* r : o->blends) out.push_back(r->pitch);
    for (c_midiInput* r : o->others) out.push_back(r->pitch);
    return out;
  }
};

TEST_F(SettingsFiles, FirstStartWritesBothFilesLineByLineWhenTheScreenIsLeft) {
  ASSERT_FALSE(exists("userdata"));
  toHome();
  driver->mousePress(303 + 114 * 3 + 50, 360, 0);  // the SETTINGS box
  driver->mouseRelease(303 + 114 * 3 + 50, 360, 0);
  driver->frame(2);
  ASSERT_EQ(app->state, STATE_SETTINGS);
  EXPECT_FALSE(exists("userdata"));  // nothing is written while the screen is shown
  driver->key(OF_KEY_ESC);
  driver->frame(2);
  ASSERT_EQ(app->state, STATE_HOME);

  EXPECT_EQ(read("userdata/settings.xml"),
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
            "<all>\n"
            "<topbar>0</topbar>\n"
            "<fps>0</fps>\n"
            "<framerate>25</framerate>\n"
            "<ui>1</ui>\n"
            "<maxTracks>50</maxTracks>\n"
            "</all>\n");
  EXPECT_EQ(read("userdata/midi.xml"),
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n"
            "<all>\n"
            "<channelIndex>0</channelIndex>\n"
            "<track>0</track>\n<track>0</track>\n<track>0</track>\n<track>0</track>\n<track>0</track>\n"
            "<track>0</track>\n<track>0</track>\n<track>0</track>\n<track>0</track>\n<track>0</track>\n"
            "<effect>0</effect>\n<effect>0</effect>\n<effect>0</effect>\n<effect>0</effect>\n"
            "<effect>0</effect>\n<effect>0</effect>\n<effect>0</effect>\n<effect>0</effect>\n"
            "<effect>0</effect>\n<effect>0</effect>\n"
            "<preset>0</preset>\n<preset>0</preset>\n<preset>0</preset>\n<preset>0</preset>\n"
            "<blend>0</blend>\n<blend>0</blend>\n<blend>0</blend>\n<blend>0</blend>\n"
            "<blend>0</blend>\n<blend>0</blend>\n<blend>0</blend>\n"
            "<previousTrack>0</previousTrack>\n"
            "<nextTrack>0</nextTrack>\n"
            "<toggleActiveLayer>0</toggleActiveLayer>\n"
            "</all>\n");
  // Only the two files: no temporary file is left beside them.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(data.dir().file("userdata"))) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"midi.xml", "settings.xml"}));
}

TEST_F(SettingsFiles, SettingsReaderTakesTheFirstElementAsStrtolReadsIt) {
  struct Case {
    const char* body;
    int fps, framerate, ui, maxTracks;
  } cases[] = {
      {"", 0, 25, 1, 50},
      {"<framerate>30</framerate>", 0, 30, 1, 50},
      {"<fps>1</fps><fps>0</fps><ui>0</ui><ui>1</ui>", 1, 25, 0, 50},  // the first counts
      {"<fps> 1</fps><framerate>30fps</framerate><ui>abc</ui>", 1, 30, 0, 50},
      {"<fps>1a</fps><ui>-2</ui>", 1, 25, -2, 50},  // stored as read
      {"<maxTracks>20</maxTracks><ui>0</ui><fps>1</fps><framerate>30</framerate>", 1, 30, 0, 20},
      {"<maxTracks>0</maxTracks>", 0, 25, 1, 0},
      {"<maxTracks>50</maxTracks>", 0, 25, 1, 50},
      {"<maxTracks>-3</maxTracks>", 0, 25, 1, 0},
      {"<maxTracks>51</maxTracks>", 0, 25, 1, 50},
      {"<maxTracks>99999999999999</maxTracks>", 0, 25, 1, 50},
      {"<maxTracks>-99999999999999</maxTracks>", 0, 25, 1, 0},
      {"<other><fps>1</fps></other>", 0, 25, 1, 50},  // only children of all count
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    restartWith({{"userdata/settings.xml", kDeclaration + "<all>\n" + c.body + "\n</all>\n"}});
    c_options* o = app->options;
    EXPECT_EQ(o->displayFramerate, c.fps);
    EXPECT_EQ(o->framerate, c.framerate);
    EXPECT_EQ(o->displayUI, c.ui);
    EXPECT_EQ(app->maxTracks, c.maxTracks);
    // The check boxes and radios show what was read.
    EXPECT_EQ(o->btnDisplayFramerate->textureClipping.x, 24 * (c.fps + 1));
    EXPECT_EQ(o->btnDisplayUI->textureClipping.x, 24 * (c.ui + 1));
    EXPECT_EQ(o->btn25fps->textureClipping.x, c.framerate == 25 ? 96 : 72);
    EXPECT_EQ(o->btn30fps->textureClipping.x, c.framerate == 30 ? 96 : 72);
    // What is written back is what is in force.
    o->saveXML();
    EXPECT_EQ(read("userdata/settings.xml"), kDeclaration + "<all>\n<topbar>0</topbar>\n<fps>" +
                                                 std::to_string(c.fps) + "</fps>\n<framerate>" +
                                                 std::to_string(c.framerate) + "</framerate>\n<ui>" +
                                                 std::to_string(c.ui) + "</ui>\n<maxTracks>" +
                                                 std::to_string(c.maxTracks) + "</maxTracks>\n</all>\n");
  }
}

// Files an editor saved with a document type declaration or as UTF-16 read as any other.
TEST_F(SettingsFiles, FilesWithADocumentTypeOrInUtf16AreRead) {
  const std::string settings = "<all><fps>1</fps><framerate>30</framerate></all>";
  const std::string mapping = "<all><channelIndex>0</channelIndex><track>36</track><blend>41</blend></all>";
  struct Case {
    const char* what;
    std::string settings, mapping;
  } cases[] = {
      {"document type", "<!DOCTYPE all>\n" + settings, "<?xml version=\"1.0\"?><!DOCTYPE all>" + mapping},
      {"UTF-16 LE", utf16WithByteOrderMark(settings, false),
       utf16WithByteOrderMark("<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + mapping, false)},
      {"UTF-16 BE", utf16WithByteOrderMark(settings, true), utf16WithByteOrderMark(mapping, true)},
  };
  std::vector<int> learned(34, 0);
  learned[0] = 36;
  learned[24] = 41;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(data.dir().file("userdata"));
    const std::string out = restartWith({{"userdata/settings.xml", c.settings}, {"userdata/midi.xml", c.mapping}});
    EXPECT_TRUE(linesMentioning(out, ".unreadable").empty());
    EXPECT_EQ(app->options->displayFramerate, 1);
    EXPECT_EQ(app->options->framerate, 30);
    EXPECT_EQ(notes(), learned);
  }
}

TEST_F(SettingsFiles, MappingReaderGivesEveryMissingElementZero) {
  std::vector<int> zeros(34, 0);
  auto with = [&](std::map<int, int> notes) {
    std::vector<int> all = zeros;
    for (auto [row, note] : notes) all[row] = note;
    return all;
  };
  struct Case {
    const char* body;
    int channel;
    std::vector<int> notes;
  } cases[] = {
      {"", 0, zeros},
      {"<track>5</track><track>6</track><track>7</track>", 0, with({{0, 5}, {1, 6}, {2, 7}})},
      // elements out of order read as in order
      {"<effect>11</effect><track>1</track><toggleActiveLayer>9</toggleActiveLayer><effect>12</effect>"
       "<channelIndex>1</channelIndex><track>2</track><blend>4</blend>",
       1, with({{0, 1}, {1, 2}, {10, 11}, {11, 12}, {24, 4}, {33, 9}})},
      {"<channelIndex> 3</channelIndex><track>1a</track><track>abc</track><track> 7</track>", 3,
       with({{0, 1}, {2, 7}})},
      {"<channelIndex>-1</channelIndex><previousTrack>60</previousTrack><nextTrack>61</nextTrack>", -1,
       with({{31, 60}, {32, 61}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Every row starts with a note, so a row the file leaves out visibly gets 0.
    restartWith({{"userdata/midi.xml", midiMappingFile(0, std::vector<int>(34, 99))}});
    ASSERT_EQ(notes(), std::vector<int>(34, 99));
    restartWith({{"userdata/midi.xml", kDeclaration + "<all>\n" + c.body + "\n</all>\n"}});
    EXPECT_EQ(app->options->midiChannel, c.channel);  // no port here: the index is kept
    EXPECT_EQ(notes(), c.notes);
  }
}

TEST_F(SettingsFiles, AMappingFileReadsBackToTheSameBytesWithItsConflicts) {
  std::vector<int> notes(34);
  for (int i = 0; i < 34; i++) notes[i] = 30 + i;
  notes[26] = notes[0];  // blend row 2 shares track row 0's note
  notes[16] = notes[1];  // effect row 6, not in use, shares track row 1's note
  const std::string file = midiMappingFile(2, notes);
  restartWith({{"userdata/midi.xml", file}});
  ASSERT_EQ(this->notes(), notes);
  c_options* o = app->options;
  EXPECT_TRUE(o->tracks[0]->conflict);
  EXPECT_TRUE(o->blends[2]->conflict);
  EXPECT_FALSE(o->tracks[1]->conflict);
  EXPECT_FALSE(o->effects[6]->conflict);

  visitSettings();
  EXPECT_EQ(read("userdata/midi.xml"), file);  // effect rows 6 to 9 included
  restartWith({});
  EXPECT_EQ(this->notes(), notes);
  EXPECT_TRUE(app->options->tracks[0]->conflict);
}

TEST_F(SettingsFiles, WithoutAMappingFileTheReaderDoesNothing) {
  const std::string out = restartWith({});
  EXPECT_EQ(linesMentioning(out, "warning: midi channel"),
            std::vector<std::string>{"warning: midi channel 0 selected but there is/are 0 controller(s) plugged in "});
  EXPECT_EQ(notes(), std::vector<int>(34, 0));
  EXPECT_EQ(app->options->midiChannel, 0);
}

TEST_F(SettingsFiles, AFileThatCannotBeReadIsRenamedAsideBeforeTheDefaultsGoOn) {
  struct Case {
    std::string file;
  } cases[] = {{"userdata/settings.xml"}, {"userdata/midi.xml"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(data.dir().file("userdata"));
    const std::string first = kDeclaration + "<all>\n<fps>1</fps>\n<track>36</track>\n<all>\n";
    const std::string second = "not xml at all <<<";
    std::string deep = "<all>";
    for (int i = 0; i < 300; i++) deep += "<fps>";
    deep += "1";
    for (int i = 0; i < 300; i++) deep += "</fps>";
    deep += "</all>";
    struct Start {
      std::string bytes, aside, why;
    } starts[] = {
        {first, c.file + ".unreadable", "is not readable XML"},
        {second, c.file + ".unreadable.1", "is not readable XML"},
        {deep, c.file + ".unreadable.2", "is not readable XML"},
        {std::string(64 * 1024 + 1, ' '), c.file + ".unreadable.3", "is larger than 65536 bytes"},
        {"<!DOCTYPE all [<!ENTITY one \"1\">]><all><fps>&one;</fps></all>", c.file + ".unreadable.4",
         "is not readable XML"},
    };
    for (const Start& s : starts) {
      const std::string out = restartWith({{c.file, s.bytes}});
      // The program goes on as with no file.
      EXPECT_EQ(app->options->displayFramerate, 0);
      EXPECT_EQ(notes(), std::vector<int>(34, 0));
      EXPECT_EQ(app->options->midiChannel, 0);
      EXPECT_FALSE(exists(c.file));
      EXPECT_EQ(read(s.aside), s.bytes);
      EXPECT_EQ(linesMentioning(out, ".unreadable"),
                std::vector<std::string>{"warning: " + c.file + " " + s.why + ", it is kept as " + s.aside});
      visitSettings();
    }
    // No earlier file was overwritten, and the saves wrote the file itself anew.
    EXPECT_EQ(read(c.file + ".unreadable"), first);
    EXPECT_EQ(read(c.file + ".unreadable.1"), second);
    EXPECT_NE(read(c.file).find("</all>\n"), std::string::npos);
    // A file that parses stays where it is.
    const std::string saved = read(c.file);
    const std::string out = restartWith({});
    EXPECT_TRUE(linesMentioning(out, ".unreadable").empty());
    EXPECT_EQ(read(c.file), saved);
    EXPECT_FALSE(exists(c.file + ".unreadable.5"));
  }
}

// What cannot be opened at all (a FIFO would block a reader, a folder has no text) is
// moved aside the same way; what cannot be moved either stays, and no save replaces it.
TEST_F(SettingsFiles, ASpecialFileIsMovedAsideAndOneThatCannotMoveIsNeverSavedOver) {
  for (const std::string file : {"userdata/settings.xml", "userdata/midi.xml"}) {
    SCOPED_TRACE(file);
    const fs::path path = data.dir().file(file);
    fs::remove_all(data.dir().file("userdata"));
    fs::create_directories(path.parent_path());
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    std::string out = restartWith({});  // does not wait for a writer
    EXPECT_EQ(linesMentioning(out, ".unreadable"),
              std::vector<std::string>{"warning: " + file + " is not a regular file, it is kept as " + file + ".unreadable"});
    EXPECT_TRUE(fs::is_fifo(data.dir().file(file + ".unreadable")));

    fs::create_directories(path / "sub");
    out = restartWith({});
    EXPECT_TRUE(fs::is_directory(data.dir().file(file + ".unreadable.1/sub")));
    EXPECT_FALSE(exists(file));

    // Every name it could be kept under is taken.
    data.dir().write(file + ".unreadable.99", "");
    for (int n = 2; n < 99; n++) data.dir().write(file + ".unreadable." + std::to_string(n), "");
    const std::string broken = "<all><fps>1</fps>";
    out = restartWith({{file, broken}});
    EXPECT_EQ(linesMentioning(out, file + " "),
              std::vector<std::string>{"warning: " + file +
                                       " is not readable XML and cannot be moved aside, it is left as it is and not saved over"});
    app->options->displayFramerate = 1;
    visitSettings();
    EXPECT_EQ(read(file), broken);
    // The other file is saved as usual.
    const std::string other = file == "userdata/midi.xml" ? "userdata/settings.xml" : "userdata/midi.xml";
    EXPECT_NE(read(other).find("</all>\n"), std::string::npos);
  }
}

// Every value at both ends of the int range: read, shown, toggled and saved without an
// overflow (the sanitizer build stops at the first one), and stored as read. The frame
// rate asked of the loop stays within what it can keep.
TEST_F(SettingsFiles, ValuesAtTheLimitsOfIntAreStoredAsReadAndToggleWithoutOverflow) {
  struct Case {
    int value;
    int toggled;  // 1 - value, kept in the int range
    int loopRate;
  } cases[] = {{INT_MAX, 1 - INT_MAX, 120}, {INT_MIN, INT_MAX, 25}};
  for (const Case& c : cases) {
    const std::string v = std::to_string(c.value);
    SCOPED_TRACE(v);
    restartWith({{"userdata/settings.xml", kDeclaration + "<all>\n<topbar>" + v + "</topbar>\n<fps>" + v +
                                               "</fps>\n<framerate>" + v + "</framerate>\n<ui>" + v +
                                               "</ui>\n<maxTracks>" + v + "</maxTracks>\n</all>\n"},
                 {"userdata/midi.xml", midiMappingFile(c.value, std::vector<int>(34, c.value))}});
    c_options* o = app->options;
    EXPECT_EQ(o->displayFramerate, c.value);
    EXPECT_EQ(o->framerate, c.value);
    EXPECT_EQ(o->displayUI, c.value);
    EXPECT_EQ(app->maxTracks, c.value > 0 ? 50 : 0);
    EXPECT_EQ(o->midiChannel, c.value);  // no port here: the index is kept
    EXPECT_EQ(notes(), std::vector<int>(34, c.value));
    toHome();
    EXPECT_FLOAT_EQ(ofGetFrameRate(), c.loopRate);

    app->state = app->nextState = STATE_SETTINGS;
    o->nbMidiPorts = 1;  // the rows are shown and drawn with their notes
    driver->frame();
    driver->mousePress(50, 150, 0);  // "display framerate"
    driver->mousePress(50, 180, 0);  // "display user interface while mixing"
    driver->frame();
    EXPECT_EQ(o->displayFramerate, c.toggled);
    EXPECT_EQ(o->displayUI, c.toggled);
    driver->key(OF_KEY_ESC);
    driver->frame(2);
    const std::string t = std::to_string(c.toggled);
    EXPECT_EQ(read("userdata/settings.xml"), kDeclaration + "<all>\n<topbar>0</topbar>\n<fps>" + t +
                                                 "</fps>\n<framerate>" + v + "</framerate>\n<ui>" + t +
                                                 "</ui>\n<maxTracks>" + std::to_string(app->maxTracks) +
                                                 "</maxTracks>\n</all>\n");
    EXPECT_EQ(read("userdata/midi.xml"), midiMappingFile(c.value, std::vector<int>(34, c.value)));
  }
}

TEST_F(SettingsFiles, ASaveThatFailsIsReportedAndTheValuesStay) {
  toHome();
  fs::create_directories(data.dir().file("userdata/settings.xml/blocked"));
  app->state = app->nextState = STATE_SETTINGS;
  app->options->displayFramerate = 1;
  app->options->tracks[3]->pitch = 40;
  testing::internal::CaptureStdout();
  driver->key(OF_KEY_ESC);
  driver->frame(2);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(linesMentioning(out, "settings.xml"),
            std::vector<std::string>{"warning: userdata/settings.xml could not be saved, the values stay in memory"});
  EXPECT_TRUE(fs::is_directory(data.dir().file("userdata/settings.xml/blocked")));
  EXPECT_EQ(app->options->displayFramerate, 1);
  // The other file is saved all the same.
  EXPECT_NE(read("userdata/midi.xml").find("<track>40</track>"), std::string::npos);
}

// A process that dies in the middle of writing a file (here: killed by the file size
// limit) leaves that file as it was and the files already saved whole.
TEST_F(SettingsFiles, ACrashInTheMiddleOfASaveLeavesTheOldOrTheNewFileWhole) {
  c_options* o = app->options;
  auto setValues = [&](int v) {
    o->displayFramerate = v;
    for (c_midiInput* row : o->tracks) row->pitch = v ? 77 : 0;
  };
  setValues(1);
  o->exit();
  const std::string newSettings = read("userdata/settings.xml"), newMidi = read("userdata/midi.xml");
  setValues(0);
  o->exit();
  const std::string oldSettings = read("userdata/settings.xml"), oldMidi = read("userdata/midi.xml");
  ASSERT_LT(100u, newSettings.size());
  ASSERT_LT(newSettings.size(), 400u);
  ASSERT_LT(400u, newMidi.size());

  struct Case {
    rlim_t limit;  // bytes any one file may reach
    bool killed;
    const std::string &settings, &midi;
  } cases[] = {
      {100, true, oldSettings, oldMidi},   // dies writing the settings
      {400, true, newSettings, oldMidi},   // dies writing the mapping
      {RLIM_INFINITY, false, newSettings, newMidi},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    o->exit();  // the old values in both files
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      rlimit noCore{0, 0}, size{c.limit, c.limit};
      if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_FSIZE, &size) != 0) _exit(2);
      setValues(1);
      o->exit();
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    if (c.killed) {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    } else {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    EXPECT_EQ(read("userdata/settings.xml"), c.settings);
    EXPECT_EQ(read("userdata/midi.xml"), c.midi);
  }
}

}  // namespace
