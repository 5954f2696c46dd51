// MIDI learn on the settings screen and the conflict marks, driven through the
// application's own handlers: a press on a row, keys, and MIDI messages handed over
// with the next frame's input.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app_harness.h"
#include "button.h"
#include "midiInput.h"
#include "options.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Rows numbered as in the mapping file: tracks 0-9, effects 10-19 (16-19 not in use),
// presets 20-23, blends 24-30, previous 31, next 32, toggle layer 33.
class MidiLearn : public AppHarness {
protected:
  void SetUp() override {
    AppHarness::SetUp();
    app->state = app->nextState = STATE_SETTINGS;
  }
  c_midiInput* row(int i) const {
    c_options* o = app->options;
    if (i < 10) return o->tracks[i];
    if (i < 20) return o->effects[i - 10];
    if (i < 24) return o->presets[i - 20];
    if (i < 31) return o->blends[i - 24];
    return o->others[i - 31];
  }
  // A left press in the middle of the row's button, in window coordinates (panel at
  // (40, 110), right column 400 further), with one port listed so that rows show.
  void press(int i) {
    app->options->nbMidiPorts = 1;
    const ofRectangle& r = row(i)->button->rect;
    app->mousePressed(440 + static_cast<int>(r.x + r.width / 2), 110 + static_cast<int>(r.y + r.height / 2), 0);
  }
  void midi(const Bytes& bytes) {
    ofxMidiMessage message(bytes);
    app->newMidiMessage(message);
    driver->frame();
  }
  void reset() {
    for (int i = 0; i < 34; i++) {
      row(i)->pitch = 0;
      row(i)->waiting = row(i)->conflict = false;
    }
    app->options->waitingForInput = false;
  }
  std::set<int> conflicts() const {
    std::set<int> marked;
    for (int i = 0; i < 34; i++)
      if (row(i)->conflict) marked.insert(i);
    return marked;
  }
};

struct Step {
  enum Kind { Press, Midi, Key } kind;
  int value;      // the row pressed, or the key
  Bytes bytes;    // the MIDI message
};
Step pressRow(int r) { return {Step::Press, r, {}}; }
Step key(int k) { return {Step::Key, k, {}}; }
Step send(Bytes b) { return {Step::Midi, 0, b}; }
Step noteOn(int note) { return send({0x90, static_cast<unsigned char>(note), 100}); }

TEST_F(MidiLearn, LearnEscapeSpaceAndConflicts) {
  struct Case {
    const char* what;
    std::map<int, int> before;  // notes held before the steps, marked for conflicts
    std::vector<Step> steps;
    std::map<int, int> after;   // every other row holds 0
    std::set<int> marked;
  } cases[] = {
      {"a note on teaches its number", {}, {pressRow(0), noteOn(36)}, {{0, 36}}, {}},
      {"a note off arriving first teaches its number", {}, {pressRow(0), send({0x80, 40, 0})}, {{0, 40}}, {}},
      {"the channel is not kept", {}, {pressRow(31), send({0x9F, 36, 127})}, {{31, 36}}, {}},
      {"a control change ends the learn with 0", {{0, 50}}, {pressRow(0), send({0xB0, 7, 100})}, {}, {}},
      {"a program change ends it with 0", {{0, 50}}, {pressRow(0), send({0xC0, 5})}, {}, {}},
      {"a timing clock ends it with 0", {{0, 50}}, {pressRow(0), send({0xF8})}, {}, {}},
      {"active sensing ends it with 0", {{0, 50}}, {pressRow(0), send({0xFE})}, {}, {}},
      {"Escape keeps the note, and a later learn teaches only the row pressed then",
       {{0, 50}}, {pressRow(0), key(OF_KEY_ESC), pressRow(1), noteOn(60)}, {{0, 50}, {1, 60}}, {}},
      {"Space clears the note and unmarks its partner",
       {{0, 50}, {24, 50}}, {pressRow(0), key(' ')}, {{24, 50}}, {}},
      {"two rows learning one note are both marked",
       {}, {pressRow(0), noteOn(36), pressRow(10), noteOn(36)}, {{0, 36}, {10, 36}}, {0, 10}},
      {"another note unmarks both", {{0, 36}, {10, 36}}, {pressRow(10), noteOn(37)}, {{0, 36}, {10, 37}}, {}},
      {"three rows sharing a note are all marked, rows holding 0 never",
       {{0, 36}, {20, 36}}, {pressRow(33), noteOn(36)}, {{0, 36}, {20, 36}, {33, 36}}, {0, 20, 33}},
      {"effect rows not in use are never marked and mark nothing",
       {{16, 36}, {19, 36}}, {pressRow(0), noteOn(36)}, {{0, 36}, {16, 36}, {19, 36}}, {}},
      {"a message with no learn running changes no row", {{0, 50}}, {noteOn(36)}, {{0, 50}}, {}},
      {"while learning, presses on other rows, Return and letters do nothing",
       {}, {pressRow(0), pressRow(1), key(OF_KEY_RETURN), key('a'), noteOn(36)}, {{0, 36}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    for (auto [r, note] : c.before) row(r)->pitch = note;
    app->options->checkForConflicts();
    for (const Step& s : c.steps) {
      if (s.kind == Step::Press) press(s.value);
      if (s.kind == Step::Key) app->keyPressed(s.value);
      if (s.kind == Step::Midi) midi(s.bytes);
    }
    for (int i = 0; i < 34; i++) {
      auto expected = c.after.find(i);
      EXPECT_EQ(row(i)->pitch, expected == c.after.end() ? 0 : expected->second) << "row " << i;
      EXPECT_FALSE(row(i)->waiting) << "row " << i;
    }
    EXPECT_EQ(conflicts(), c.marked);
    EXPECT_FALSE(app->options->waitingForInput);
    EXPECT_EQ(app->state, STATE_SETTINGS);  // Escape and Space ended the learn, not the screen
    // Every message is kept whole, learn or not.
    for (auto s = c.steps.rbegin(); s != c.steps.rend(); ++s)
      if (s->kind == Step::Midi) {
        EXPECT_EQ(app->options->lastMidiMessage.bytes, s->bytes);
        break;
      }
  }
}

TEST_F(MidiLearn, APressOnARowMakesThatRowAloneWait) {
  for (int r : {0, 9, 10, 15, 20, 23, 24, 30, 31, 33}) {
    SCOPED_TRACE(r);
    reset();
    press(r);
    EXPECT_TRUE(app->options->waitingForInput);
    for (int i = 0; i < 34; i++) EXPECT_EQ(row(i)->waiting, i == r) << "row " << i;
  }
  // Where a row not in use would lie (effect row 6), nothing starts.
  reset();
  app->options->nbMidiPorts = 1;
  app->mousePressed(440 + 160 + 60, 110 + 120 + 30 * 6 + 12, 0);
  EXPECT_FALSE(app->options->waitingForInput);
}

TEST_F(MidiLearn, WithoutAPortTheHiddenRowsStartNoLearn) {
  driver->frame();  // the screen's update counts the ports: none here
  ASSERT_EQ(app->options->nbMidiPorts, 0);
  driver->mousePress(450 + 60, 230 + 12, 0);  // where track row 0 would be
  driver->frame();
  EXPECT_FALSE(app->options->waitingForInput);
  EXPECT_FALSE(row(0)->waiting);
}

}  // namespace

// A MIDI message and a click reach the screen in the order they arrived, whether both
// came before the frame or during it (the MIDI thread hands messages over at any time).
TEST_F(MidiLearn, MessagesAndInputReachTheScreenInTheOrderTheyArrived) {
  struct Case {
    const char* what;
    bool duringTheFrame;
    bool clickFirst;
    int learned;   // the note row 0 holds after two frames
    bool waiting;  // whether its learn still runs
  } cases[] = {
      {"a click then a note: the click's learn takes the note", false, true, 60, false},
      {"a click then a note, during a frame", true, true, 60, false},
      {"a note then a click: the note comes too early for the learn", false, false, 0, true},
      {"a note then a click, during a frame", true, false, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset();
    const ofRectangle& r = row(0)->button->rect;
    const int x = 440 + static_cast<int>(r.x + r.width / 2), y = 110 + static_cast<int>(r.y + r.height / 2);
    ofxMidiMessage note(Bytes{0x90, 60, 100});
    auto arrive = [&] {
      if (c.clickFirst) driver->mousePress(x, y, 0);
      app->newMidiMessage(note);
      if (!c.clickFirst) driver->mousePress(x, y, 0);
    };
    if (!c.duringTheFrame) arrive();
    bool arrived = false;
    // After the screen's update (which counts the ports again), one port listed so that
    // the rows take clicks; the events of the frame case arrive then, before the draw.
    ofAddUpdateHook(this, [&] {
      app->options->nbMidiPorts = 1;
      if (c.duringTheFrame && !arrived) arrive();
      arrived = true;
    });
    driver->frame(2);
    ofRemoveUpdateHook(this);
    EXPECT_EQ(row(0)->pitch, c.learned);
    EXPECT_EQ(row(0)->waiting, c.waiting);
  }
}
