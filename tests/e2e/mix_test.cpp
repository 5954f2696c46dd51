// The real program mixing clips of solid colours listed in a playlists file written by
// the test, under a private X server, driven with real key presses (and MIDI notes from
// a private JACK server), checked on screenshots.
#include <gtest/gtest.h>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>
#include "clips.h"
#include "eventually.h"
#include "jack_server.h"
#include "pixels.h"
#include "ofxMidi.h"
#include "process.h"
#include "program_run.h"
#include "screenshot.h"
#include "temp_dir.h"
#include "user_files.h"
#include "xdotool.h"
#include "xvfb.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kPink = 0xFE00C3, kBlack = 0x000000, kWhite = 0xFFFFFF;
// A row of the home menu's MIX box where only its fill shows.
constexpr int kMixBoxX = 303 + 114 + 52, kMixBoxY = 308 + 90;

using Rgb = ClipColour;
constexpr Rgb kA{200, 60, 40}, kB{40, 80, 200}, kC{60, 200, 80};

Rgb each(Rgb a, Rgb b, const std::function<int(int, int)>& f) { return {f(a.r, b.r), f(a.g, b.g), f(a.b, b.b)}; }

class MixE2E : public ::testing::Test {
protected:
  ChildProcess& app() { return program.process(); }

  void start(const std::string& playlists) {
    program.folder().write("data/userdata/playlists.xml", playlists);
    program.start(xvfb.display());
    ASSERT_TRUE(program.waitForWindow(xdo, window));
    ASSERT_TRUE(waitFor("the home menu", [](const Screenshot& s, const WindowGeometry& w) {
      return s.rgb(w.x + kMixBoxX, w.y + kMixBoxY) == kPink;
    }));
  }

  // MIX on the home menu, then the chooser's first playlist. The screen changes in the
  // frame after a key, so the second Return waits for the chooser: sent at once, both
  // could reach the home menu in one frame.
  void mixFirstPlaylist() {
    xdo.key("Return");
    // The chooser: two rows, 60 pixels high centred; the first name in white.
    ASSERT_TRUE(waitFor("the chooser", [](const Screenshot& s, const WindowGeometry& w) {
      for (int y = 330 + 14; y < 330 + 28; y++)
        for (int x = 42; x < 120; x++)
          if (s.rgb(w.x + x, w.y + y) == kWhite) return true;
      return false;
    }));
    xdo.key("Return");
  }

  // Polls screenshots until shows() holds for one (true), or the wait runs out or the
  // program ends (false, with what was seen last at the probe).
  ::testing::AssertionResult waitFor(const std::string& what,
                                     const std::function<bool(const Screenshot&, const WindowGeometry&)>& shows,
                                     int probeX = 640, int probeY = 100) {
    const auto deadline = Clock::now() + kPatience;
    for (;;) {
      const Screenshot s = Screenshot::take(xvfb.display(), scratch.file("screen.xwd"));
      if (shows(s, window)) return ::testing::AssertionSuccess();
      if (!app().running())
        return ::testing::AssertionFailure() << what << ": the program ended; stderr:\n" << app().err();
      if (Clock::now() >= deadline)
        return ::testing::AssertionFailure()
               << "no " << what << "; at (" << probeX << ", " << probeY << "): "
               << hexColor(s.rgb(window.x + probeX, window.y + probeY));
    }
  }
  ::testing::AssertionResult waitForColour(const std::string& what, int x, int y, Rgb want) {
    return waitFor(
        what, [&](const Screenshot& s, const WindowGeometry& w) { return near(s.rgb(w.x + x, w.y + y), want); }, x, y);
  }
  ::testing::AssertionResult waitForExact(const std::string& what, int x, int y, uint32_t want) {
    return waitFor(
        what, [&](const Screenshot& s, const WindowGeometry& w) { return s.rgb(w.x + x, w.y + y) == want; }, x, y);
  }
  // A mix of clips a and b with notes learned from the sender's port (37 and 38 for the
  // clips, 45 for the first effect, invert), left showing clip b inverted after its
  // notes: a mix started afresh shows clip a as it is.
  void mixWithNotes(JackMidiSender& sender) {
    ASSERT_TRUE(eventually([&] { return indexOf(ofxMidiIn::getPortList(), sender.portName()) >= 0; }));
    const int port = indexOf(ofxMidiIn::getPortList(), sender.portName());
    std::vector<int> notes(20, 0);
    notes[0] = 37;
    notes[1] = 38;
    notes[10] = 45;
    program.folder().write("data/userdata/midi.xml", midiMappingFile(port, notes));

    const std::string a = clips.solid("a.mp4", 640, 360, 25, 25, kA);
    const std::string b = clips.solid("b.mp4", 640, 360, 25, 25, kB);
    ASSERT_NO_FATAL_FAILURE(start(playlistsFile({{"midi", {a, b}}})));
    ASSERT_NO_FATAL_FAILURE(mixFirstPlaylist());
    ASSERT_TRUE(waitForColour("clip a", 640, 100, kA));

    // A new connection carries messages from JACK's next period on: the clip note is
    // sent until it shows (sending it again changes nothing); the effect note once after.
    bool switched = false;
    for (int attempt = 0; attempt < 10 && !switched; attempt++) {
      sender.send({0x90, 38, 100});
      ASSERT_TRUE(sender.waitUntilWritten(kPatience));
      switched = waitForColour("clip b", 640, 100, kB);
    }
    ASSERT_TRUE(switched);
    sender.send({0x90, 45, 100});
    ASSERT_TRUE(sender.waitUntilWritten(kPatience));
    ASSERT_TRUE(waitForColour("inverted b", 640, 100, {255 - kB.r, 255 - kB.g, 255 - kB.b}));
  }

  void endsCleanly() {
    const ExitStatus status = app().stop(kPatience);
    EXPECT_TRUE(status.exitedWith(0)) << status.describe();
    EXPECT_EQ(app().err(), "");
  }

  Xvfb xvfb;
  ProgramRun program;
  TempDir scratch;
  TestClips clips;
  XDoTool xdo{xvfb.display()};
  WindowGeometry window;
};

TEST_F(MixE2E, KeysChooseAPlaylistBlendLayersToggleEffectsAndLeave) {
  const std::string a = clips.solid("a.mp4", 640, 360, 25, 25, kA);
  const std::string b = clips.solid("b.mp4", 640, 360, 25, 25, kB);
  const std::string c = clips.solid("c.mp4", 640, 360, 25, 25, kC);
  ASSERT_NO_FATAL_FAILURE(start(playlistsFile({{"live", {a, b, c}}, {"spare", {c}}})));

  ASSERT_NO_FATAL_FAILURE(mixFirstPlaylist());
  ASSERT_TRUE(waitForColour("clip a on layer 0", 640, 100, kA));
  EXPECT_NE(app().out().find("test GPU RAM... OK\n"), std::string::npos);

  xdo.key("Up");
  xdo.key("Right");  // layer 1 shows clip b
  struct Case {
    const char* key;
    const char* what;
    Rgb want;
  } cases[] = {
      {"3", "add", each(kA, kB, [](int x, int y) { return std::min(255, x + y); })},
      {"1", "single", kA},
      {"2", "half", each(kA, kB, [](int x, int y) { return (y * 127 + x * 128) / 255; })},
      {"4", "subtract", each(kA, kB, [](int x, int y) { return std::max(0, x - y); })},
      {"5", "multiply", each(kA, kB, [](int x, int y) { return x * y / 255; })},
      {"6", "screen", each(kA, kB, [](int x, int y) { return x + y - x * y / 255; })},
  };
  for (const Case& k : cases) {
    xdo.key(k.key);
    EXPECT_TRUE(waitForColour(k.what, 640, 100, k.want));
  }
  xdo.key("7");
  EXPECT_TRUE(waitForColour("split, left", 300, 100, kA));
  EXPECT_TRUE(waitForColour("split, right", 900, 100, kB));

  // Layer 1 to clip c and back to b with the arrows.
  xdo.key("Right");
  EXPECT_TRUE(waitForColour("clip c on layer 1", 900, 100, kC));
  xdo.key("Left");
  EXPECT_TRUE(waitForColour("clip b on layer 1", 900, 100, kB));

  // Invert on layer 1, then colorize with its red preset on top of it.
  xdo.key("q");
  xdo.key("BackSpace");
  EXPECT_TRUE(waitForColour("inverted b", 900, 100, {255 - kB.r, 255 - kB.g, 255 - kB.b}));
  EXPECT_TRUE(waitForColour("layer 0 untouched", 300, 100, kA));
  xdo.key("w");
  xdo.key("i");
  xdo.key("BackSpace");
  EXPECT_TRUE(waitForColour("inverted b, red only", 900, 100, {255 - kB.r, 0, 0}));

  // Tab hides the overlay (its blend box at overlay (118, 17)) and shows it again.
  EXPECT_TRUE(waitForExact("the overlay", 44 + 118, 570 + 17, kBlack));
  xdo.key("Tab");
  EXPECT_TRUE(waitForColour("no overlay", 44 + 118, 570 + 17, kA));
  xdo.key("Tab");
  EXPECT_TRUE(waitForExact("the overlay again", 44 + 118, 570 + 17, kBlack));

  // Escape: the chooser's black panel over the running mix; Escape again: home.
  EXPECT_TRUE(waitForColour("the video under the chooser's place", 35, 335, kA));
  xdo.key("Escape");
  EXPECT_TRUE(waitForExact("the chooser over the mix", 35, 335, kBlack));
  EXPECT_TRUE(waitForColour("the mix under the chooser", 300, 100, kA));
  xdo.key("Escape");
  EXPECT_TRUE(waitForExact("the home menu", kMixBoxX, kMixBoxY, kPink));
  endsCleanly();
}

TEST_F(MixE2E, BadClipsInThePlaylistLeaveTheRestPlaying) {
  const std::string good = clips.solid("good.mp4", 640, 360, 25, 25, kA);
  const std::string odd = clips.solid("odd.mp4", 320, 240, 25, 25, kC);
  const std::string tiny = clips.solid("tiny.mp4", 16, 16, 25, 25, kB);
  const std::string empty = clips.text("empty.mp4", "");
  const std::string cut = clips.firstHalfOf(clips.solid("whole.mp4", 640, 360, 50, 25, kB), "cut.mp4");
  ASSERT_NO_FATAL_FAILURE(start(playlistsFile({{"bad", {clips.path("missing.mp4"), empty, cut, odd, tiny, good}}})));
  ASSERT_NO_FATAL_FAILURE(mixFirstPlaylist());
  EXPECT_TRUE(waitFor("the mix started", [&](const Screenshot&, const WindowGeometry&) {
    return app().out().find("test GPU RAM... OK\n") != std::string::npos;
  }));
  // Clip 0 is missing: nothing but the background.
  EXPECT_TRUE(waitForExact("the background", 640, 100, kBlack));
  xdo.key("Right");
  xdo.key("Right");
  xdo.key("Right");
  EXPECT_TRUE(waitForColour("the 320 x 240 clip", 640, 100, kC));
  // Every effect on a 16 x 16 clip.
  xdo.key("Right");
  for (const char* key : {"q", "w", "e", "r", "t", "y"}) {
    xdo.key(key);
    xdo.key("BackSpace");
  }
  xdo.key("Right");
  EXPECT_TRUE(waitForColour("the good clip, every effect on", 640, 100, {255, 255, 255}));
  xdo.key("Left");
  xdo.key("Left");
  EXPECT_TRUE(waitForColour("the 320 x 240 clip with the effects", 640, 100, {255, 255, 255}));
  EXPECT_TRUE(app().running());
  endsCleanly();
}

// Clips that open as files but that no decoder takes, switched to and from with the
// arrows on layer 1, the layers side by side: the mix goes on drawing (the overlay
// hidden and shown again over layer 0's clip) and the good clips after them play. (A
// clip not loaded leaves its layer's last picture in place.)
TEST_F(MixE2E, ClipsNoDecoderOpensAmongGoodOnesLeaveTheMixDrawing) {
  const std::string a = clips.solid("a.mp4", 640, 360, 25, 25, {kA.r, kA.g, kA.b});
  const std::string b = clips.solid("b.mp4", 640, 360, 25, 25, {kB.r, kB.g, kB.b});
  const std::string c = clips.solid("c.mp4", 640, 360, 25, 25, {kC.r, kC.g, kC.b});
  const std::string damaged = clips.damagedHevc("damaged.mp4", 640, 360);
  const std::string noise = clips.startCodeNoise("noise.h264", 1280, 720);
  ASSERT_NO_FATAL_FAILURE(start(playlistsFile({{"bad", {a, damaged, b, noise, c}}})));
  ASSERT_NO_FATAL_FAILURE(mixFirstPlaylist());
  ASSERT_TRUE(waitForColour("clip a on layer 0", 640, 100, kA));
  xdo.key("Up");
  xdo.key("7");
  const auto drawsOn = [&](const char* where) {
    xdo.key("Tab");
    EXPECT_TRUE(waitForColour((std::string("no overlay, on ") + where).c_str(), 44 + 118, 570 + 17, kA));
    xdo.key("Tab");
    EXPECT_TRUE(waitForExact((std::string("the overlay, on ") + where).c_str(), 44 + 118, 570 + 17, kBlack));
  };
  struct Step {
    const char* key;
    const char* what;
    bool good;
    Rgb want;
  };
  const Step steps[] = {{"Right", "the damaged clip", false, {}}, {"Right", "clip b", true, kB},
                        {"Right", "the noise", false, {}},        {"Right", "clip c", true, kC},
                        {"Left", "the noise again", false, {}},   {"Left", "clip b again", true, kB},
                        {"Left", "the damaged clip again", false, {}}, {"Left", "clip a", true, kA}};
  for (const Step& step : steps) {
    xdo.key(step.key);
    if (step.good)
      EXPECT_TRUE(waitForColour(step.what, 900, 100, step.want));
    else
      drawsOn(step.what);  // the keys after the switch are seen in a frame drawn after it
    if (!app().running()) FAIL() << step.what << ": " << app().waitExit(kPatience)->describe() << "; stdout:\n" << app().out();
  }
  endsCleanly();
}

TEST_F(MixE2E, MidiNotesSwitchTheClipAndToggleAnEffect) {
  JackServer server;
  JackMidiSender sender("e2e-controller");
  ASSERT_NO_FATAL_FAILURE(mixWithNotes(sender));
  endsCleanly();
}

// The controller's port goes during a mix (its client ends, or the whole JACK server
// stops) and comes back: a learned note acts again within 2 s of its return, one line
// says so, and the mix goes on as it was (the clip shown and the effect switched on).
class MixReplugE2E : public MixE2E, public ::testing::WithParamInterface<bool> {};

TEST_P(MixReplugE2E, AControllerThatGoesAndComesBackActsAgainAndTheMixGoesOn) {
  const bool serverToo = GetParam();
  auto server = std::make_unique<JackServer>();
  const std::string serverName = server->name();
  auto sender = std::make_unique<JackMidiSender>("e2e-controller");
  ASSERT_NO_FATAL_FAILURE(mixWithNotes(*sender));
  const Rgb invertedA{255 - kA.r, 255 - kA.g, 255 - kA.b}, invertedB{255 - kB.r, 255 - kB.g, 255 - kB.b};

  sender.reset();
  if (serverToo) {
    server.reset();
    server = std::make_unique<JackServer>();
    // The program was started on the server's name, so the new one must bear it too.
    ASSERT_EQ(server->name(), serverName) << "another run of these tests holds the name";
  }
  sender = std::make_unique<JackMidiSender>("e2e-controller");
  // 2 s from the port's return, or its share of a longer patience under emulation.
  const Clock::time_point bound = Clock::now() + kPatience / 15;
  const Screenshot before = Screenshot::take(xvfb.display(), scratch.file("screen.xwd"));
  EXPECT_TRUE(near(before.rgb(window.x + 640, window.y + 100), invertedB)) << "the mix changed while the port was away";

  // A new connection carries messages from JACK's next period on: the note for clip a is
  // sent until clip a shows, inverted since the effect stays on.
  bool acted = false;
  while (!acted && Clock::now() < bound) {
    sender->send({0x90, 37, 100});
    ASSERT_TRUE(sender->waitUntilWritten(kPatience));
    const Screenshot s = Screenshot::take(xvfb.display(), scratch.file("screen.xwd"));
    acted = static_cast<bool>(near(s.rgb(window.x + 640, window.y + 100), invertedA));
  }
  EXPECT_TRUE(acted) << "the note did not act within 2 s of the port's return";
  const std::string line = "midi controller back: " + sender->portName() + "\n";
  EXPECT_TRUE(app().waitForOut([&](const std::string& out) { return out.find(line) != std::string::npos; }, kPatience));
  EXPECT_EQ(app().out().find("midi controller back"), app().out().rfind("midi controller back")) << app().out();
  endsCleanly();
}

INSTANTIATE_TEST_SUITE_P(Replug, MixReplugE2E, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
  return info.param ? "ServerRestarts" : "ClientRestarts";
});

}  // namespace
