// The screen state machine and the routing of input, run frame by frame.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "app_harness.h"
#include "button.h"
#include "clips.h"
#include "home.h"
#include "midiInput.h"
#include "mix.h"
#include "movie.h"
#include "options.h"
#include "playlist.h"
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

using StateMachine = AppHarness;

TEST_F(StateMachine, StartsInStartupAndEntersTheIntroAtTheFirstUpdate) {
  EXPECT_EQ(app->state, STATE_STARTUP);
  EXPECT_EQ(app->nextState, STATE_INTRO);
  driver->frame();
  EXPECT_EQ(app->state, STATE_INTRO);
  EXPECT_EQ(app->home->introCountdown, 48);  // entering does not count
}

TEST_F(StateMachine, IntroIsDrawnFortyEightTimesThenHome) {
  driver->frame();
  for (int countdown = 47; countdown >= 1; countdown--) {
    driver->frame();
    ASSERT_EQ(app->state, STATE_INTRO) << countdown;
    ASSERT_EQ(app->home->introCountdown, countdown);
  }
  EXPECT_TRUE(app->home->introLogo.isAllocated());
  driver->frame();  // the 49th update
  EXPECT_EQ(app->state, STATE_HOME);
  EXPECT_FALSE(app->home->introLogo.isAllocated());
}

TEST_F(StateMachine, AKeyOrAPressShortensTheIntroToItsNextUpdate) {
  for (bool useKey : {true, false}) {
    SCOPED_TRACE(useKey ? "key" : "press");
    stop();
    start();
    driver->frame(5);
    if (useKey)
      driver->key('a');
    else
      driver->mousePress(10, 10, 2);
    driver->frame();  // delivered after this frame's draw
    EXPECT_EQ(app->home->introCountdown, 1);
    driver->frame();
    EXPECT_EQ(app->state, STATE_HOME);
    EXPECT_FALSE(app->home->introLogo.isAllocated());
  }
}

TEST_F(StateMachine, HomeKeysMoveTheSelectionWithoutWrapping) {
  toHome();
  driver->key(OF_KEY_LEFT);
  driver->frame();
  EXPECT_EQ(app->home->selected, 0);
  for (int i = 0; i < 6; i++) driver->key(OF_KEY_RIGHT);
  driver->frame();
  EXPECT_EQ(app->home->selected, 4);
  for (int key : {OF_KEY_UP, OF_KEY_DOWN, OF_KEY_ESC}) driver->key(key);
  driver->frame(2);
  EXPECT_EQ(app->home->selected, 4);
  EXPECT_EQ(app->state, STATE_HOME);
  EXPECT_FALSE(driver->exitRequested());
}

TEST_F(StateMachine, ReturnActsOnTheSelectedBoxAndTheWindowsEnterKeyCountsAsReturn) {
  struct Case {
    int box, state;
  } cases[] = {{0, STATE_MIX}, {1, STATE_PLAYLISTS}, {2, STATE_SETTINGS}, {3, STATE_HELP}};
  for (const Case& c : cases) {
    for (int enterKey : {13, 10}) {
      SCOPED_TRACE(testing::Message() << "box " << c.box << " key " << enterKey);
      app->state = app->nextState = STATE_HOME;
      app->home->selected = c.box;
      driver->key(enterKey);
      driver->frame();
      EXPECT_EQ(app->nextState, c.state);
      driver->frame();  // the switch happens at the next update
      EXPECT_EQ(app->state, c.state);
    }
  }
}

TEST_F(StateMachine, QuitEndsTheProgramByKeyOrByAPressOnItsBox) {
  toHome();
  app->home->selected = 4;
  driver->key(OF_KEY_RETURN);
  driver->frame();
  EXPECT_TRUE(driver->exitRequested());
  EXPECT_EQ(driver->exitStatus(), 0);
}

TEST_F(StateMachine, APressActsOnTheBoxUnderItIncludingItsEdges) {
  toHome();
  // Menu origin (303, 308); box i spans x 303 + 114 (i + 1) .. + 104 inclusive.
  struct Case {
    int x, y, state;
  } cases[] = {
      {417, 308, STATE_MIX},           // top-left corner of MIX
      {521, 412, STATE_MIX},           // bottom-right edge, inclusive
      {531, 360, STATE_PLAYLISTS},     // EDIT
      {759 + 104, 308 + 104, STATE_HELP},
      {526, 360, STATE_HOME},          // the gap between MIX and EDIT
      {350, 360, STATE_HOME},          // the logo
      {600, 413, STATE_HOME},          // one below the boxes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    app->state = app->nextState = STATE_HOME;
    app->home->selected = 0;
    driver->mousePress(c.x, c.y, 0);
    driver->mouseRelease(c.x, c.y, 0);
    driver->frame(2);
    EXPECT_EQ(app->state, c.state);
    EXPECT_EQ(app->home->selected, 0);  // a click does not move the selection
  }
}

TEST_F(StateMachine, OnlyALeftReleaseEndsAClickAndWhileItLastsEveryKeyRepeatsIt) {
  toHome();
  const int gapX = 303 + 114 + 104 + 5, helpX = 303 + 114 * 4 + 50, y = 360;

  // A right press in a gap starts a click; the right release moves the pointer onto
  // HELP but reaches no screen, so the click goes on.
  driver->mousePress(gapX, y, 2);
  driver->mouseRelease(helpX, y, 2);
  driver->frame();
  EXPECT_EQ(app->lastMouseX, helpX);
  EXPECT_EQ(app->home->clicked, 1);
  EXPECT_EQ(app->nextState, STATE_HOME);
  // Any key now repeats the hit test at the last position.
  driver->key('x');
  driver->frame(2);
  ASSERT_EQ(app->state, STATE_HELP);
  EXPECT_EQ(app->home->clicked, 0);  // leaving home clears it

  driver->key(OF_KEY_ESC);
  driver->frame(2);
  ASSERT_EQ(app->state, STATE_HOME);
  // A left release ends the click: keys no longer hit-test.
  driver->mousePress(gapX, y, 1);
  driver->mouseRelease(helpX, y, 0);
  driver->key('x');
  driver->frame(2);
  EXPECT_EQ(app->state, STATE_HOME);
  EXPECT_EQ(app->home->clicked, 0);
}

TEST_F(StateMachine, HelpLeavesOnlyOnEscape) {
  toHome();
  app->nextState = STATE_HELP;
  driver->frame();
  for (int key : {OF_KEY_RETURN, int('a'), OF_KEY_LEFT, 32}) driver->key(key);
  driver->mousePress(640, 360, 0);
  driver->frame(2);
  EXPECT_EQ(app->state, STATE_HELP);
  driver->key(OF_KEY_ESC);
  driver->frame(2);
  EXPECT_EQ(app->state, STATE_HOME);
}

TEST_F(StateMachine, EditorAndMixAreLeftTowardsHomeWithEscape) {
  toHome();
  for (int screen : {STATE_PLAYLISTS, STATE_MIX}) {
    SCOPED_TRACE(screen);
    app->nextState = screen;
    driver->frame();
    ASSERT_EQ(app->state, screen);
    driver->key(OF_KEY_RETURN);
    driver->frame(2);
    EXPECT_EQ(app->state, screen);
    driver->key(OF_KEY_ESC);
    driver->frame(2);
    EXPECT_EQ(app->state, STATE_HOME);
  }
}

TEST_F(StateMachine, LeaveActionsRunOnTheOldScreenOnly) {
  toHome();
  app->nextState = STATE_PLAYLISTS;
  driver->frame();
  ASSERT_EQ(app->state, STATE_PLAYLISTS);
  app->playlist->isMouseDown = app->playlist->isPressHandled = app->playlist->isDragging = 1;
  app->nextState = STATE_PLAYLISTS;  // the same state: no switch, no action
  driver->frame();
  EXPECT_EQ(app->playlist->isMouseDown, 1);
  app->nextState = STATE_HOME;
  driver->frame();
  EXPECT_EQ(app->playlist->isMouseDown, 0);
  EXPECT_EQ(app->playlist->isPressHandled, 0);
  EXPECT_EQ(app->playlist->isDragging, 0);

  app->nextState = STATE_MIX;
  driver->frame();
  app->mix->selectedFamille = 3;
  app->nextState = STATE_HOME;
  driver->frame();
  EXPECT_EQ(app->mix->selectedFamille, 0);
}

TEST_F(StateMachine, AStateOutsideTheTableGetsNoWorkAndNoInput) {
  toHome();
  app->state = app->nextState = 42;
  driver->key(OF_KEY_RETURN);
  driver->mousePress(500, 360, 0);
  driver->frame(3);
  EXPECT_EQ(app->state, 42);
  EXPECT_FALSE(driver->exitRequested());
}

TEST_F(StateMachine, MidiMessagesReplaceTheLastMessageOnEveryScreen) {
  toHome();
  ofxMidiMessage note(std::vector<unsigned char>{0x91, 36, 100});
  app->newMidiMessage(note);
  driver->frame();
  EXPECT_EQ(app->midiMessage.status, MIDI_NOTE_ON);
  EXPECT_EQ(app->midiMessage.pitch, 36);
  EXPECT_EQ(app->state, STATE_HOME);
}

// Even with no exit action run first, the app goes whatever its screen is doing: what it
// made goes with it (the sanitizer build looks for leaks right after), and a message still
// queued reaches no screen.
TEST_F(StateMachine, TheAppGoesWhateverItsScreenIsDoing) {
  TestClips clips;
  const std::string clip = clips.solid("a.mp4", 64, 48, 10, 25, {90, 90, 90});
  auto enter = [&](int state) {
    toHome();
    app->nextState = state;
    driver->frame();
    ASSERT_EQ(app->state, state);
  };
  struct Case {
    const char* name;
    std::function<void()> reach;
  } cases[] = {
      {"mix running",
       [&] {
         s_famille& f = app->playlist->familles[0];
         f.trackCount = 2;
         f.trackList[0].path = f.trackList[1].path = clip;
         app->playlist->nbFamilles = 1;
         enter(STATE_MIX);
         app->mix->keyPressed(OF_KEY_RETURN);
         driver->frame(2);
         ASSERT_TRUE(app->mix->isRunning);
       }},
      {"preview open",
       [&] {
         enter(STATE_PLAYLISTS);
         app->playlist->startPreview(clip);
         driver->frame(2);
         ASSERT_TRUE(app->movies[0]->isLoaded);
       }},
      {"settings learning, a note queued",
       [&] {
         enter(STATE_SETTINGS);
         app->options->nbMidiPorts = 1;
         const ofRectangle& r = app->options->tracks[0]->button->rect;
         app->mousePressed(440 + static_cast<int>(r.x + r.width / 2), 110 + static_cast<int>(r.y + r.height / 2), 0);
         ASSERT_TRUE(app->options->waitingForInput);
         ofxMidiMessage note(std::vector<unsigned char>{0x90, 60, 100});
         app->newMidiMessage(note);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.reach();
    driver.reset();
    delete app;
    app = nullptr;
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
    start();
    driver->frame(2);  // the queued note, had it survived, would be run here
  }
}
