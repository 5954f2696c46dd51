// The settings screen's pointer mapping, hit tests and keys, through the running
// application (panel at window (40, 110), no MIDI port).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app_harness.h"
#include "button.h"
#include "midiInput.h"
#include "options.h"

namespace {

// Runs the settings screen through the running application and checks what its pointer and keys
// change. SetUp enters STATE_SETTINGS and runs one frame; click presses, releases and runs a
// frame; general() reads the three general values together with the texture cells their controls
// show. A case can then compare everything with one ==. In the cells, a check box shows 24 for
// value 0 and 48 for value 1, and a selected radio shows 96 against 72.
class SettingsInput : public AppHarness {
protected:
  void SetUp() override {
    AppHarness::SetUp();
    app->state = app->nextState = STATE_SETTINGS;
    // One frame before any test, so the screen has been laid out before the first press.
    driver->frame();
  }
  void click(int x, int y) {
    driver->mousePress(x, y, 0);
    driver->mouseRelease(x, y, 0);
    driver->frame();
  }
  // What the general controls show, as one comparable value.
  struct General {
    int displayFramerate, framerate, displayUI;
    // Texture x offsets of the 30 fps, 25 fps and 30 fps radios and the UI check box, in the order
    // their values are listed.
    float framerateCell, cell25, cell30, uiCell;
    bool operator==(const General& o) const {
      return displayFramerate == o.displayFramerate && framerate == o.framerate && displayUI == o.displayUI &&
             framerateCell == o.framerateCell && cell25 == o.cell25 && cell30 == o.cell30 && uiCell == o.uiCell;
    }
  };
  General general() const {
    c_options* o = app->options;
    return {o->displayFramerate,
            o->framerate,
            o->displayUI,
            o->btnDisplayFramerate->textureClipping.x,
            o->btn25fps->textureClipping.x,
            o->btn30fps->textureClipping.x,
            o->btnDisplayUI->textureClipping.x};
  }
};

TEST_F(SettingsInput, APressActsOnTheControlUnderItBoundsIncluded) {
  // 25 fps selected, framerate box unchecked (cell 24), UI box checked (cell 48).
  const General start{0, 25, 1, 24, 96, 72, 48};
  struct Case {
    const char* what;
    int x, y;
    General after;
  } cases[] = {
      {"30 fps", 130, 120, {0, 30, 1, 24, 72, 96, 48}},
      {"30 fps, far corner", 154, 144, {0, 30, 1, 24, 72, 96, 48}},
      {"display framerate", 50, 150, {1, 25, 1, 48, 96, 72, 48}},
      {"display framerate, bottom-right edge", 74, 174, {1, 25, 1, 48, 96, 72, 48}},
      {"display user interface", 50, 180, {0, 25, 0, 24, 96, 72, 24}},
      {"one pixel right of display framerate", 75, 160, start},
      {"the label of display framerate", 100, 165, start},
      {"between two check boxes", 60, 175, start},
      {"the panel's empty middle", 300, 500, start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    app->options->setFramerate(25);
    app->options->displayFramerate = 0;
    app->options->displayUI = 1;
    // The cells are set by hand, since assigning the values alone leaves them as the previous case
    // left them.
    app->options->btnDisplayFramerate->updateTextureClipping(ofVec3f(24, 48, 0));
    app->options->btnDisplayUI->updateTextureClipping(ofVec3f(48, 48, 0));
    ASSERT_TRUE(general() == start);
    click(c.x, c.y);
    EXPECT_TRUE(general() == c.after);
    // The pointer is kept relative to the panel: a press at window (130, 120) is stored as (90,
    // 10).
    EXPECT_EQ(app->options->mouseX, c.x - 40);
    EXPECT_EQ(app->options->mouseY, c.y - 110);
  }
  // 25 fps, hit at its top-left corner, brings the rate back.
  app->options->setFramerate(30);
  // Window (50, 120) is panel (10, 10), the 25 fps radio's top-left corner.
  click(50, 120);
  EXPECT_TRUE(general() == start);
}

TEST_F(SettingsInput, ACheckBoxClickedTwiceIsBackToItsValueAndCell) {
  // Two presses toggle 0 to 1 and back, and the cell follows from 24 to 48 to 24.
  for (int i = 0; i < 2; i++) click(50, 150);
  EXPECT_EQ(app->options->displayFramerate, 0);
  EXPECT_EQ(app->options->btnDisplayFramerate->textureClipping.x, 24);
}

TEST_F(SettingsInput, AKeyHitTestsAtTheLastPointerWhichStartsOutsideEveryControl) {
  const General before = general();
  // The keys act at the last pointer position, and no control is there before any mouse event.
  for (int key : std::vector<int>{'a', OF_KEY_RETURN, 0}) driver->key(key);
  driver->frame();
  EXPECT_TRUE(general() == before);  // no mouse event yet: nothing is under the pointer
  EXPECT_FALSE(app->options->waitingForInput);

  // A move alone updates the pointer without toggling anything, so the 'x' key that follows hits
  // the check box.
  driver->mouseMove(50, 150);  // over "display framerate", no press
  driver->frame();
  EXPECT_TRUE(general() == before);
  driver->key('x');
  driver->frame();
  EXPECT_EQ(app->options->displayFramerate, 1);
}

TEST_F(SettingsInput, EscapeOrSpaceLeavesForHomeAndSavesOnlyWhenNoLearnRuns) {
  // The first key only ends the learn, and leaving happens on the second key. The state changes
  // one frame after nextState does.
  for (int key : std::vector<int>{OF_KEY_ESC, ' '}) {
    SCOPED_TRACE(key);
    std::filesystem::remove_all(data.dir().file("userdata"));
    app->state = app->nextState = STATE_SETTINGS;
    app->options->waitingForInput = true;
    app->options->tracks[2]->waiting = true;
    driver->key(key);
    driver->frame(2);
    EXPECT_EQ(app->state, STATE_SETTINGS);  // the first key ends the learn
    EXPECT_FALSE(app->options->waitingForInput);
    EXPECT_FALSE(std::filesystem::exists(data.dir().file("userdata")));
    driver->key(key);
    driver->frame();
    EXPECT_EQ(app->nextState, STATE_HOME);
    driver->frame();
    EXPECT_EQ(app->state, STATE_HOME);
    EXPECT_TRUE(std::filesystem::exists(data.dir().file("userdata/settings.xml")));
    EXPECT_TRUE(std::filesystem::exists(data.dir().file("userdata/midi.xml")));
  }
}

TEST_F(SettingsInput, PortRadiosAreHitOnlyForPortsListed) {
  // No port: the radio of port 0 (right column (10, 10)) is not there.
  app->options->midiChannel = 5;
  click(450, 120);
  EXPECT_EQ(app->options->midiChannel, 5);
  // One port listed: its radio chooses it.
  app->options->nbMidiPorts = 1;
  // mousePressed is called directly, without a frame, because the radio row needs nbMidiPorts at
  // least 1 when it is hit tested.
  app->mousePressed(450, 120, 0);
  EXPECT_EQ(app->options->midiChannel, 0);
  // Port 1's radio answers only when two ports are listed.
  app->options->midiChannel = 5;
  // Panel (410, 40) is port 1's radio, which is absent with one port listed.
  app->mousePressed(450, 150, 0);
  EXPECT_EQ(app->options->midiChannel, 5);
}

TEST_F(SettingsInput, PointerTestsIncludeTheirBounds) {
  // The pointer ends up at panel (10, 20).
  app->mouseMoved(40 + 10, 110 + 20);  // panel (10, 20)
  struct Case {
    int x, y, w, h;
    bool in;
  } cases[] = {
      {10, 20, 0, 0, true}, {0, 0, 10, 20, true}, {5, 15, 5, 5, true},
      {11, 20, 5, 5, false}, {0, 0, 9, 20, false}, {0, 0, 10, 19, false},
  };
  // A box contains the pointer when x ≤ 10 ≤ x+w and y ≤ 20 ≤ y+h, edges included. For example (0,
  // 0, 9, 20) misses by one pixel.
  for (const Case& c : cases)
    EXPECT_EQ(app->options->isMouseXYIn(c.x, c.y, c.w, c.h), c.in) << c.x << "," << c.y << " " << c.w << "x" << c.h;
}

}  // namespace
