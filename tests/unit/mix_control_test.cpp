// The mix steered by keys and by MIDI notes through the mapping rows, on real clips.
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <string>
#include <vector>
#include "app_harness.h"
#include "clips.h"
#include "eventually.h"
#include "midiInput.h"
#include "mix.h"
#include "movie.h"
#include "ofxOMXPlayer.h"
#include "options.h"
#include "playlist.h"

namespace {

// What keys and notes change in the mix.
struct MixState {
  // Snapshot of the mix fields that keys and notes can change; track0 and track1 hold the clip
  // index of layer 0 and of layer 1.
  int activeLayer, track0, track1, selectedEffect, blendMode, showUI, isMixing;
  // Indexed [layer][effect]: two layers, each with EFFECT_COUNT effects, holding the on flag and
  // the chosen preset.
  int isOn[2][EFFECT_COUNT], preset[2][EFFECT_COUNT];
  // Equal only when every scalar and all 2 × EFFECT_COUNT flag and preset pairs match; ASSERT_EQ
  // needs this to compare a whole snapshot in one check.
  bool operator==(const MixState& o) const {
    if (activeLayer != o.activeLayer || track0 != o.track0 || track1 != o.track1 ||
        selectedEffect != o.selectedEffect || blendMode != o.blendMode || showUI != o.showUI || isMixing != o.isMixing)
      return false;
    for (int l = 0; l < 2; l++)
      for (int e = 0; e < EFFECT_COUNT; e++)
        if (isOn[l][e] != o.isOn[l][e] || preset[l][e] != o.preset[l][e]) return false;
    return true;
  }
};

// Lets a failed comparison print both states: the scalars, then for each layer after a bar every
// effect as on/preset, so a mismatch shows which layer and effect moved.
std::ostream& operator<<(std::ostream& out, const MixState& s) {
  out << "layer " << s.activeLayer << ", clips " << s.track0 << "/" << s.track1 << ", effect " << s.selectedEffect
      << ", blend " << s.blendMode << ", ui " << s.showUI << ", mixing " << s.isMixing << ", on/preset";
  for (int l = 0; l < 2; l++) {
    out << " |";
    for (int e = 0; e < EFFECT_COUNT; e++) out << " " << s.isOn[l][e] << "/" << s.preset[l][e];
  }
  return out;
}

// Copies the live values out of c_mix; the two arrays start zeroed by the empty braces and are
// then filled pair by pair.
MixState stateOf(const c_mix& m) {
  MixState s{m.activeLayer, m.layers[0].trackIndex, m.layers[1].trackIndex, m.selectedEffect, m.blendMode,
             m.showUI, m.isMixing, {}, {}};
  for (int l = 0; l < 2; l++)
    for (int e = 0; e < EFFECT_COUNT; e++) {
      s.isOn[l][e] = m.layerEffects[l][e].isOn;
      s.preset[l][e] = m.layerEffects[l][e].currentPreset;
    }
  return s;
}

class MixControl : public AppHarness {
protected:
  // Fills playlist i with the given paths under the name list<i>. nbFamilles only grows, so
  // filling list 2 before list 1 still counts three lists. The paths must fit in trackList.
  void setPlaylist(int i, const std::vector<std::string>& paths) {
    s_famille& f = app->playlist->familles[i];
    f.name = "list" + std::to_string(i);
    f.trackCount = static_cast<int>(paths.size());
    for (size_t j = 0; j < paths.size(); j++) f.trackList[j].path = paths[j];
    app->playlist->nbFamilles = std::max(app->playlist->nbFamilles, i + 1);
  }
  // Clips of 50 frames, long enough to tell a restart from a clip playing on.
  std::vector<std::string> clipsOf(int n) {
    // The clip file is made on the first call, and the same path is repeated n times, so every
    // track of a mix opens the same 50-frame clip.
    if (clip.empty()) clip = clips.solid("a.mp4", 64, 48, 50, 25, {90, 90, 90});
    return std::vector<std::string>(n, clip);
  }
  // The state asked for through nextState takes effect in the frame that follows, hence the frame
  // before the check.
  void toChooser() {
    toHome();
    app->nextState = STATE_MIX;
    driver->frame();
    ASSERT_EQ(app->state, STATE_MIX);
  }
  // The clips go in playlist 0, which the chooser has selected at first, so Return starts it; the
  // two frames let the players begin before a case acts.
  void startMix(int clipCount) {
    setPlaylist(0, clipsOf(clipCount));
    toChooser();
    app->mix->keyPressed(OF_KEY_RETURN);
    ASSERT_TRUE(app->mix->isRunning);
    driver->frame(2);
  }
  // Hands one message to the app, then runs a frame: messages are applied at the frame, as the
  // flood case shows, so without it no change would show yet.
  void midi(std::vector<unsigned char> bytes) {
    ofxMidiMessage message(bytes);
    app->newMidiMessage(message);
    driver->frame();
  }
  // Both index app->movies by clip and are only usable while a mix runs, since stopping it leaves
  // movies null.
  bool paused(int clip) { return app->movies[clip]->player->isPaused(); }
  int frameOf(int clip) { return app->movies[clip]->getCurrentFrame(); }

  TestClips clips;
  std::string clip;
};

// A restarted clip plays on in real time: the frames of a 25 fps clip that fit in the
// time since, which on a busy machine may exceed one frame of the loop.
int clipFramesSince(std::chrono::steady_clock::time_point t) {
  // Truncates to whole 40 ms frames: 95 ms since the press gives 2.
  return static_cast<int>((std::chrono::steady_clock::now() - t) / std::chrono::milliseconds(40));
}
}  // namespace

// Playlist 0 is empty, 1 has two clips and 2 has one. The cases walk the chooser: Up at the top
// and Down at the bottom stay put, Return on the empty list starts nothing, and Left, q, Backspace
// and '3' are ignored there; the blend mode stays BLEND_SINGLE throughout.
TEST_F(MixControl, ChooserKeys) {
  setPlaylist(0, {});  // an empty playlist first
  setPlaylist(1, clipsOf(2));
  setPlaylist(2, clipsOf(1));
  toChooser();
  c_mix* mix = app->mix;
  struct Case {
    int key;
    int selected;
    bool running;
  } cases[] = {
      {OF_KEY_UP, 0, false},     {OF_KEY_RETURN, 0, false},  // empty: nothing
      {OF_KEY_DOWN, 1, false},   {OF_KEY_DOWN, 2, false},
      {OF_KEY_DOWN, 2, false},   // last: stays
      {OF_KEY_LEFT, 2, false},   {'q', 2, false},
      {OF_KEY_BACKSPACE, 2, false}, {'3', 2, false},
      {OF_KEY_UP, 1, false},     {OF_KEY_RETURN, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    mix->keyPressed(c.key);
    EXPECT_EQ(mix->selectedFamille, c.selected);
    EXPECT_EQ(mix->isRunning, c.running);
    EXPECT_EQ(mix->isMixing, c.running ? 1 : 0);
    EXPECT_EQ(mix->blendMode, BLEND_SINGLE);
  }
  // The two clips of the started playlist 1 give two mix tracks.
  EXPECT_EQ(mix->nbMixTracks, 2);
  // Tab works in both modes; Escape leads back to the chooser, which keeps the mix.
  const int shown = mix->showUI;
  mix->keyPressed(OF_KEY_TAB);
  EXPECT_EQ(mix->showUI, 1 - shown);
  // The first Escape only leaves mixing for the chooser; the players keep running.
  mix->keyPressed(OF_KEY_ESC);
  EXPECT_EQ(mix->isMixing, 0);
  EXPECT_TRUE(mix->isRunning);
  mix->keyPressed(OF_KEY_TAB);
  EXPECT_EQ(mix->showUI, shown);
  // Return starts the chosen playlist afresh; Escape stops it and goes home.
  mix->keyPressed(OF_KEY_DOWN);
  mix->keyPressed(OF_KEY_RETURN);
  EXPECT_EQ(mix->nbMixTracks, 1);
  EXPECT_EQ(mix->isMixing, 1);
  // One Escape returns to the chooser, the second stops the mix and leaves movies null.
  mix->keyPressed(OF_KEY_ESC);
  mix->keyPressed(OF_KEY_ESC);
  EXPECT_FALSE(mix->isRunning);
  EXPECT_EQ(app->movies, nullptr);
  // Home is reached one frame later, and the chooser's selection is back at playlist 0.
  driver->frame();
  EXPECT_EQ(app->state, STATE_HOME);
  EXPECT_EQ(mix->selectedFamille, 0);
}

// Each case presses one key: Up and Down toggle the layer, '5' and '7' set that blend while '0'
// and '8' do nothing, q to y select effects 0 to 5, Backspace toggles the selected effect on the
// active layer only, and u, i, o, p ask for presets 0 to 3, ignored past the effect's presets.
// Capitals, Return and Delete change nothing while mixing.
TEST_F(MixControl, MixingKeys) {
  startMix(3);
  c_mix* mix = app->mix;
  using Change = std::function<void(MixState&)>;
  struct Case {
    const char* what;
    int key;
    Change change;
  } cases[] = {
      {"up toggles the layer", OF_KEY_UP, [](MixState& s) { s.activeLayer = 1; }},
      {"down too", OF_KEY_DOWN, [](MixState& s) { s.activeLayer = 0; }},
      {"'5' multiply", '5', [](MixState& s) { s.blendMode = 5; }},
      {"'0' nothing", '0', [](MixState&) {}},
      {"'8' nothing", '8', [](MixState&) {}},
      {"'7' split", '7', [](MixState& s) { s.blendMode = 7; }},
      {"w colorize", 'w', [](MixState& s) { s.selectedEffect = 1; }},
      {"backspace toggles it on layer 0", OF_KEY_BACKSPACE, [](MixState& s) { s.isOn[0][1] = 1; }},
      {"p", 'p', [](MixState& s) { s.preset[0][1] = 3; }},
      {"o", 'o', [](MixState& s) { s.preset[0][1] = 2; }},
      {"capital I nothing", 'I', [](MixState&) {}},
      {"capital W nothing", 'W', [](MixState&) {}},
      {"e glitch", 'e', [](MixState& s) { s.selectedEffect = 2; }},
      {"p beyond glitch's presets", 'p', [](MixState&) {}},
      {"o", 'o', [](MixState& s) { s.preset[0][2] = 2; }},
      {"q invert", 'q', [](MixState& s) { s.selectedEffect = 0; }},
      {"i beyond invert's preset", 'i', [](MixState&) {}},
      {"o beyond", 'o', [](MixState&) {}},
      {"p beyond", 'p', [](MixState&) {}},
      {"u keeps 0", 'u', [](MixState&) {}},
      {"y threshold", 'y', [](MixState& s) { s.selectedEffect = 5; }},
      {"i", 'i', [](MixState& s) { s.preset[0][5] = 1; }},
      {"o beyond threshold's", 'o', [](MixState&) {}},
      {"layer 1", OF_KEY_UP, [](MixState& s) { s.activeLayer = 1; }},
      {"backspace on layer 1 only", OF_KEY_BACKSPACE, [](MixState& s) { s.isOn[1][5] = 1; }},
      {"backspace again", OF_KEY_BACKSPACE, [](MixState& s) { s.isOn[1][5] = 0; }},
      {"r mirror", 'r', [](MixState& s) { s.selectedEffect = 3; }},
      {"u", 'u', [](MixState&) {}},
      {"t scroll", 't', [](MixState& s) { s.selectedEffect = 4; }},
      {"p on layer 1", 'p', [](MixState& s) { s.preset[1][4] = 3; }},
      {"tab", OF_KEY_TAB, [](MixState& s) { s.showUI = 0; }},
      {"tab", OF_KEY_TAB, [](MixState& s) { s.showUI = 1; }},
      {"return nothing while mixing", OF_KEY_RETURN, [](MixState&) {}},
      {"delete nothing", OF_KEY_DEL, [](MixState&) {}},
      {"escape: the chooser", OF_KEY_ESC, [](MixState& s) { s.isMixing = 0; }},
  };
  // Starting from the state the mix really has, each case only states what its key changes; ASSERT
  // stops at the first mismatch so later cases do not fail on its account.
  MixState expected = stateOf(*mix);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mix->keyPressed(c.key);
    c.change(expected);
    ASSERT_EQ(stateOf(*mix), expected);
  }
  // Escape to the chooser leaves the mix running.
  EXPECT_TRUE(mix->isRunning);
}

TEST_F(MixControl, ArrowsSwitchTheActiveLayersClipWrappingAround) {
  // Three clips; both layers start on clip 0.
  startMix(3);
  c_mix* mix = app->mix;
  // Clip 0 plays on both layers, the others wait paused.
  EXPECT_FALSE(paused(0));
  EXPECT_TRUE(paused(1));
  EXPECT_TRUE(paused(2));
  // Waits until clip 0 is at frame 5 so that a restart to frame 0 can be told apart from playing
  // on.
  ASSERT_TRUE(eventually([&] {
    driver->frame();
    return frameOf(0) >= 5;
  }));
  // For each key: the clip of each layer after it and which of the three clips are paused; a clip
  // is paused when no layer shows it, e.g. the fifth case puts both layers on clip 1, so clip 0
  // pauses.
  struct Case {
    int key, layer0, layer1;
    bool paused[3];
  } cases[] = {
      {OF_KEY_LEFT, 2, 0, {false, true, false}},   // 0 wraps to the last; 0 stays for layer 1
      {OF_KEY_RIGHT, 0, 0, {false, true, true}},   // the last wraps to 0
      {OF_KEY_RIGHT, 1, 0, {false, false, true}},
      {OF_KEY_UP, 1, 0, {false, false, true}},     // layer 1 active
      {OF_KEY_RIGHT, 1, 1, {true, false, true}},   // onto layer 0's clip: 0 paused now
      {OF_KEY_RIGHT, 1, 2, {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " to " << c.layer0 << "/" << c.layer1);
    // The clip the active layer moves to, read before the press, or -1 for Up, which changes the
    // layer and no clip.
    const int switched = c.key == OF_KEY_UP ? -1 : mix->activeLayer == 0 ? c.layer0 : c.layer1;
    const auto pressed = std::chrono::steady_clock::now();
    mix->keyPressed(c.key);
    driver->frame();
    EXPECT_EQ(mix->layers[0].trackIndex, c.layer0);
    EXPECT_EQ(mix->layers[1].trackIndex, c.layer1);
    for (int j = 0; j < 3; j++) EXPECT_EQ(paused(j), c.paused[j]) << "clip " << j;
    if (switched >= 0) {
      // A clip switched to starts from frame 0: it may be at most one frame past the 25 fps frames
      // elapsed since the press.
      EXPECT_LE(frameOf(switched), 1 + clipFramesSince(pressed)) << "restarted";
    }
    // Lets the new clip reach frame 3 so the next restart is again visible.
    ASSERT_TRUE(eventually([&] {
      driver->frame();
      return switched < 0 || frameOf(switched) >= 3;
    }));
  }
}

// With one clip both arrows wrap onto that same clip, which restarts from frame 0 and keeps
// playing.
TEST_F(MixControl, ASingleClipRestartsOnEitherArrow) {
  startMix(1);
  for (int key : {OF_KEY_LEFT, OF_KEY_RIGHT}) {
    ASSERT_TRUE(eventually([&] {
      driver->frame();
      return frameOf(0) >= 5;
    }));
    const auto pressed = std::chrono::steady_clock::now();
    app->mix->keyPressed(key);
    driver->frame();
    EXPECT_EQ(app->mix->layers[0].trackIndex, 0);
    EXPECT_LE(frameOf(0), 1 + clipFramesSince(pressed));
    EXPECT_FALSE(paused(0));
  }
}

TEST_F(MixControl, NotesActThroughTheMappingRowsGroupByGroup) {
  c_options* o = app->options;
  // Notes: tracks 0, 3 and 4 on 60, 63 and 64, tracks 1, 2 and 8 share 95, track 7 on
  // 67 (and effect 0 too), effect 1 and preset 2 share 70, effect 2 on 71, preset 3 on
  // 72, blend k on 80 + k, previous and next share 90, the layer toggle 91; every other
  // row none.
  o->tracks[0]->pitch = 60;
  o->tracks[3]->pitch = 63;
  o->tracks[4]->pitch = 64;
  o->tracks[1]->pitch = o->tracks[2]->pitch = o->tracks[8]->pitch = 95;
  o->tracks[7]->pitch = 67;
  o->effects[0]->pitch = 67;
  o->effects[1]->pitch = 70;
  o->presets[2]->pitch = 70;
  o->effects[2]->pitch = 71;
  o->presets[3]->pitch = 72;
  // Blend row k gets note 80 + k, so note 85 is row 5.
  for (int k = 0; k < 7; k++) o->blends[k]->pitch = 80 + k;
  o->others[0]->pitch = 90;
  o->others[1]->pitch = 90;
  o->others[2]->pitch = 91;

  // Without a mix every message is ignored.
  setPlaylist(0, clipsOf(5));
  toChooser();
  const MixState idle = stateOf(*app->mix);
  // Note 70 is mapped, yet with no mix running it changes nothing.
  midi({0x90, 70, 100});
  EXPECT_EQ(stateOf(*app->mix), idle);

  app->mix->keyPressed(OF_KEY_RETURN);
  driver->frame(2);
  ASSERT_TRUE(app->mix->isRunning);
  using Change = std::function<void(MixState&)>;
  // Applied in order: anything but a note-on above velocity 0 or a poly aftertouch is ignored, the
  // channel does not matter (0x91 acts as 0x90), and velocity 1 counts. Note 67 maps track 7, past
  // the five clips, which ends the message before effect 0 on that note acts. Blend row k sets
  // mode k + 1. Previous and next on one note cancel out. Of tracks 1, 2 and 8 on note 95, 1 then
  // 2 apply and 8 stops the rest, leaving layer 1 on clip 2.
  struct Case {
    const char* what;
    std::vector<unsigned char> bytes;
    Change change;
  } cases[] = {
      {"note-off", {0x80, 63, 64}, [](MixState&) {}},
      {"note-on at velocity 0", {0x90, 63, 0}, [](MixState&) {}},
      {"control change", {0xB0, 7, 100}, [](MixState&) {}},
      {"program change", {0xC0, 5}, [](MixState&) {}},
      {"clock", {0xF8}, [](MixState&) {}},
      {"active sensing", {0xFE}, [](MixState&) {}},
      {"unmapped note", {0x90, 33, 100}, [](MixState&) {}},
      {"track 3", {0x90, 63, 100}, [](MixState& s) { s.track0 = 3; }},
      {"poly aftertouch with a note acts as it", {0xA0, 64, 10}, [](MixState& s) { s.track0 = 4; }},
      {"track 7 past 5 clips stops the message", {0x90, 67, 100}, [](MixState&) {}},
      {"effect and preset rows sharing a note", {0x91, 70, 1},
       [](MixState& s) {
         s.selectedEffect = 1;
         s.isOn[0][1] = 1;
         s.preset[0][1] = 2;
       }},
      {"again: toggled off, preset kept", {0x90, 70, 1},
       [](MixState& s) { s.isOn[0][1] = 0; }},
      {"glitch selected and on", {0x90, 71, 1},
       [](MixState& s) {
         s.selectedEffect = 2;
         s.isOn[0][2] = 1;
       }},
      {"preset 3 beyond glitch's", {0x90, 72, 1}, [](MixState&) {}},
      {"blend 1 to 7", {0x90, 85, 1}, [](MixState& s) { s.blendMode = 6; }},
      {"blend row 0", {0x90, 80, 1}, [](MixState& s) { s.blendMode = 1; }},
      {"previous and next: the same clip", {0x90, 90, 1}, [](MixState&) {}},
      {"layer", {0x90, 91, 1}, [](MixState& s) { s.activeLayer = 1; }},
      {"track rows sharing a note act in turn, up to the one past the clips", {0x90, 95, 1},
       [](MixState& s) { s.track1 = 2; }},
      {"glitch row on layer 1", {0x90, 71, 1},
       [](MixState& s) { s.isOn[1][2] = 1; }},
  };
  // Expected values start from the mix as started, both layers on clip 0.
  MixState expected = stateOf(*app->mix);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    midi(c.bytes);
    c.change(expected);
    ASSERT_EQ(stateOf(*app->mix), expected);
  }

  // Previous alone from clip 0 wraps to the last clip; next alone from there to 0.
  midi({0x90, 60, 1});
  ASSERT_EQ(app->mix->layers[1].trackIndex, 0);
  // Moves next off note 90, so previous acts alone: from clip 0 it wraps to clip 4, the last of
  // five.
  o->others[1]->pitch = 0;
  midi({0x90, 90, 1});
  EXPECT_EQ(app->mix->layers[1].trackIndex, 4);
  // Now only next is on note 90: from clip 4 it wraps to 0.
  o->others[0]->pitch = 0;
  o->others[1]->pitch = 90;
  midi({0x90, 90, 1});
  EXPECT_EQ(app->mix->layers[1].trackIndex, 0);

  // Under the chooser the notes still act on the running mix.
  app->mix->keyPressed(OF_KEY_ESC);
  ASSERT_EQ(app->mix->isMixing, 0);
  // Blend row 3 gives mode 4, and track 3 lands on layer 1, still the active one.
  midi({0x90, 83, 1});
  EXPECT_EQ(app->mix->blendMode, 4);
  midi({0x90, 63, 1});
  EXPECT_EQ(app->mix->layers[1].trackIndex, 3);
}

TEST_F(MixControl, AFloodOfNotesIsAppliedWholeAndInOrder) {
  c_options* o = app->options;
  // Blend rows on notes 40 to 46, effect 0 toggled by note 50.
  for (int k = 0; k < 7; k++) o->blends[k]->pitch = 40 + k;
  o->effects[0]->pitch = 50;
  startMix(2);
  // 10,000 messages between two frames: all applied, in arrival order.
  for (int i = 0; i < 10000; i++) {
    // Message i picks blend row i % 7; each seventh one is followed by a toggle.
    ofxMidiMessage blend(std::vector<unsigned char>{0x90, static_cast<unsigned char>(40 + i % 7), 100});
    app->newMidiMessage(blend);
    if (i % 7 == 0) {
      ofxMidiMessage toggle(std::vector<unsigned char>{0x90, 50, 100});
      app->newMidiMessage(toggle);
    }
  }
  // One frame takes the whole queue.
  driver->frame();
  // The last blend message, i = 9999, is row 3, so mode 4.
  EXPECT_EQ(app->mix->blendMode, 1 + 9999 % 7);
  // Toggles come at i = 0, 7, ..., 9996, which is 9996 / 7 + 1 = 1429, an odd count, so the effect
  // ends on.
  EXPECT_EQ(app->mix->layerEffects[0][EFFECT_INVERT].isOn, 1);  // 1429 toggles
}

TEST_F(MixControl, StartingAndStoppingAMix) {
  // Twelve clips with the limit at 10: the first ten are opened.
  app->maxTracks = 10;
  startMix(12);
  c_mix* mix = app->mix;
  EXPECT_EQ(mix->nbMixTracks, 10);
  for (int i = 0; i < 10; i++) EXPECT_TRUE(app->movies[i]->isLoaded) << i;
  // Kept to show that a second stop prepares nothing more.
  const int prepared = mix->nbPrepared;
  EXPECT_GE(prepared, 10);
  mix->stopMix();
  EXPECT_FALSE(mix->isRunning);
  EXPECT_EQ(app->movies, nullptr);
  // Stopping leaves the track count of the last mix.
  EXPECT_EQ(mix->nbMixTracks, 10);
  mix->stopMix();  // already stopped: only the log
  EXPECT_EQ(mix->nbPrepared, prepared);
  driver->frame(2);  // update and draw without a mix do nothing

  // A playlist of no clips after the cap: nothing starts.
  app->maxTracks = 0;
  // With maxTracks at 0 the playlist of twelve yields no track, and the mix does not start.
  mix->startMix();
  EXPECT_FALSE(mix->isRunning);
  EXPECT_EQ(mix->nbMixTracks, 0);
}
