// The window layer's translation of real SDL events (pushed into SDL's queue under the
// offscreen driver) into the app's handlers: key codes, Latin-1 text from UTF-8, mouse
// buttons, moves and drags.
#include <SDL.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "ofMain.h"
#include "ofTestDriver.h"

namespace {
// Records each handler call as one line of text, so a test can compare everything a single frame
// delivered in order. mouseX and mouseY are not declared here and come from ofBaseApp.
struct Recorder : ofBaseApp {
  std::vector<std::string> calls;
  void keyPressed(int key) override { calls.push_back("key " + std::to_string(key)); }
  void keyReleased(int key) override { calls.push_back("key up " + std::to_string(key)); }
  void mouseMoved(int x, int y) override { calls.push_back(at("move", x, y)); }
  void mouseDragged(int x, int y, int b) override { calls.push_back(at("drag", x, y) + " " + std::to_string(b)); }
  void mousePressed(int x, int y, int b) override { calls.push_back(at("press", x, y) + " " + std::to_string(b)); }
  void mouseReleased(int x, int y, int b) override { calls.push_back(at("release", x, y) + " " + std::to_string(b)); }
  static std::string at(const char* what, int x, int y) {
    return std::string(what) + " " + std::to_string(x) + "," + std::to_string(y);
  }
};

// The pressed or released state is set to match the event type, and the scancode is looked up from
// the key code, so the translation can read either field.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym) {
  SDL_Event e{};
  e.type = type;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  return e;
}
// SDL_strlcpy truncates to the event's fixed text buffer and terminates it.
SDL_Event text(const char* utf8) {
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
  return e;
}
SDL_Event button(Uint32 type, Uint8 which, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = which;
  e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.button.x = x;
  e.button.y = y;
  return e;
}
// held is a button mask like the one SDL reports with motion: 0 means a plain move, and any set
// bit makes the event a drag.
SDL_Event motion(Uint32 held, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.state = held;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}
}  // namespace

// One event is pushed and one frame run per case. Return and keypad Enter both give 13, and the
// arrows give 356 to 359. Printable keys give nothing on key-down because they arrive through text
// events. Text yields one call per character up to 255, and none for characters above it, control
// characters or broken sequences. The left, middle, right and X1 buttons become 0 to 3, and a drag
// with several buttons held reports the left one.
TEST(WindowInput, SdlEventsReachTheHandlersAsTheToolkitsCodes) {
  struct Case {
    const char* what;
    SDL_Event event;
    std::vector<std::string> calls;
  } cases[] = {
      {"Return", keyEvent(SDL_KEYDOWN, SDLK_RETURN), {"key 13"}},
      {"keypad Enter", keyEvent(SDL_KEYDOWN, SDLK_KP_ENTER), {"key 13"}},
      {"Escape", keyEvent(SDL_KEYDOWN, SDLK_ESCAPE), {"key 27"}},
      {"Backspace", keyEvent(SDL_KEYDOWN, SDLK_BACKSPACE), {"key 8"}},
      {"Tab", keyEvent(SDL_KEYDOWN, SDLK_TAB), {"key 9"}},
      {"Delete", keyEvent(SDL_KEYDOWN, SDLK_DELETE), {"key 127"}},
      {"Left", keyEvent(SDL_KEYDOWN, SDLK_LEFT), {"key 356"}},
      {"Up", keyEvent(SDL_KEYDOWN, SDLK_UP), {"key 357"}},
      {"Right", keyEvent(SDL_KEYDOWN, SDLK_RIGHT), {"key 358"}},
      {"Down", keyEvent(SDL_KEYDOWN, SDLK_DOWN), {"key 359"}},
      {"a printable key comes as text only", keyEvent(SDL_KEYDOWN, SDLK_a), {}},
      {"Return released", keyEvent(SDL_KEYUP, SDLK_RETURN), {"key up 13"}},
      {"Left released", keyEvent(SDL_KEYUP, SDLK_LEFT), {"key up 356"}},
      {"ASCII text", text("a Z~"), {"key 97", "key 32", "key 90", "key 126"}},
      {"two-byte characters", text("\xC3\xA9\xC3\xBF\xC2\xA0"), {"key 233", "key 255", "key 160"}},
      {"ASCII between two-byte characters", text("\xC3\xA0x\xC3\x80"), {"key 224", "key 120", "key 192"}},
      {"beyond Latin-1: the euro sign and an emoji", text("\xE2\x82\xAC-\xF0\x9F\x99\x82"), {"key 45"}},
      {"a broken sequence is skipped whole", text("\xC3(\xA9q"), {"key 40", "key 113"}},
      {"control characters", text("\x7F\x01"), {}},
      {"left button", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20), {"press 10,20 0"}},
      {"middle button", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 11, 21), {"press 11,21 1"}},
      {"right button", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 12, 22), {"press 12,22 2"}},
      {"a fourth button", button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 13, 23), {"press 13,23 3"}},
      {"right button released", button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 14, 24), {"release 14,24 2"}},
      {"a move with no button held", motion(0, 5, 6), {"move 5,6"}},
      {"a drag with the left button", motion(SDL_BUTTON_LMASK, 7, 8), {"drag 7,8 0"}},
      {"a drag with the right button", motion(SDL_BUTTON_RMASK, 9, 10), {"drag 9,10 2"}},
      {"a drag with left and right: the left one", motion(SDL_BUTTON_LMASK | SDL_BUTTON_RMASK, 1, 2), {"drag 1,2 0"}},
  };
  Recorder app;
  ofTestDriver driver(&app);
  // With Escape quitting turned off, the Escape case is delivered as key 27 and does not end the
  // loop.
  ofSetEscapeQuitsApp(false);
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    app.calls.clear();
    // If the event is not queued, the frame sees nothing. The assertion stops there so the case
    // does not fail later for the wrong reason.
    ASSERT_EQ(SDL_PushEvent(&c.event), 1) << SDL_GetError();
    driver.frame();
    EXPECT_EQ(app.calls, c.calls);
  }
  EXPECT_FALSE(driver.exitRequested());
  // The last case is a drag to (1, 2), so the pointer must end there.
  EXPECT_EQ(app.mouseX, 1);  // the pointer follows every mouse event
  EXPECT_EQ(app.mouseY, 2);
}

// The false pass runs first, so exitRequested is still false when it is checked. The same Escape
// press then ends the loop once ofSetEscapeQuitsApp(true) is set.
TEST(WindowInput, EscapeEndsTheLoopOnlyWhenAsked) {
  Recorder app;
  ofTestDriver driver(&app);
  for (bool quits : {false, true}) {
    SCOPED_TRACE(quits);
    ofSetEscapeQuitsApp(quits);
    SDL_Event escape = keyEvent(SDL_KEYDOWN, SDLK_ESCAPE);
    ASSERT_EQ(SDL_PushEvent(&escape), 1);
    driver.frame();
    EXPECT_EQ(driver.exitRequested(), quits);
  }
}

// The driver is given no app, yet SDL_GL_GetCurrentWindow must still find a window. Each title is
// read back from SDL itself.
TEST(WindowInput, TheTitleIsTheOneTheProgramSets) {
  ofTestDriver driver(nullptr);
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  ASSERT_NE(window, nullptr);
  for (const char* title : {"First", "Second title"}) {
    ofSetWindowTitle(title);
    EXPECT_STREQ(SDL_GetWindowTitle(window), title);
  }
}
