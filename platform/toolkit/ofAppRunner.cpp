#include "ofAppRunner.h"
#include <SDL.h>
#include <signal.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "ofAppLoop.h"
#include "ofLog.h"
#include "ofRenderer.h"
#include "ofUtils.h"

namespace {
SDL_Window* window = nullptr;
SDL_GLContext context = nullptr;
int windowWidth = 0, windowHeight = 0;
std::string windowTitle;
// Why no window is open, for the one line ofRunApp prints then.
std::string windowFailure = "ofSetupOpenGL was not called";
int frameRate = 60;
bool verticalSync = false;
bool escapeQuits = true;
bool exitAsked = false;
int exitCode = 0;

// A hang-up (the terminal or ssh session the program runs from closing) ends the loop
// as SDL makes SIGINT and SIGTERM do. Like SDL, only a signal left at its default is
// taken: one ignored from the start (nohup) stays ignored.
volatile sig_atomic_t hungUp = 0;
bool hangUpTaken = false;
struct sigaction hangUpBefore;

void onHangUp(int) { hungUp = 1; }

void takeHangUp() {
  struct sigaction current;
  if (sigaction(SIGHUP, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) return;
  struct sigaction action = {};
  action.sa_handler = onHangUp;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  hangUpTaken = sigaction(SIGHUP, &action, &hangUpBefore) == 0;
}

void giveBackHangUp() {
  if (hangUpTaken) sigaction(SIGHUP, &hangUpBefore, nullptr);
  hangUpTaken = false;
}

// Measured frame rate: the intervals between the starts of the last 32 frames (about a
// second), over their total.
constexpr int kRateWindow = 32;
double durations[kRateWindow] = {};
int durationCount = 0, durationNext = 0;
// The loop's clock (ofGetLoopTimef).
double loopSeconds = 0;

struct Hook {
  const void* owner;
  std::function<void()> work;
};
std::vector<Hook> hooks;

// Work handed to the main thread, in arrival order.
std::mutex handedMutex;
std::deque<Hook> handed;

// Runs the work handed over before this call, one item at a time, so that a
// cancellation meanwhile holds for what has not run. Work handed over while these run
// waits for the next frame.
void runHandedWork() {
  size_t count;
  {
    std::lock_guard<std::mutex> lock(handedMutex);
    count = handed.size();
  }
  for (; count > 0; count--) {
    std::function<void()> work;
    {
      std::lock_guard<std::mutex> lock(handedMutex);
      if (handed.empty()) return;
      work = std::move(handed.front().work);
      handed.pop_front();
    }
    work();
  }
}

void recordFrameDuration(double seconds) {
  if (seconds <= 0) return;  // the first frame of a loop: no interval before it
  loopSeconds += seconds;
  durations[durationNext] = seconds;
  durationNext = (durationNext + 1) % kRateWindow;
  durationCount = std::min(durationCount + 1, kRateWindow);
}

void runHooks() {
  // A hook may add or remove hooks: walk by index and skip removed ones.
  for (size_t i = 0; i < hooks.size(); i++) {
    if (hooks[i].owner == nullptr) continue;
    std::function<void()> work = hooks[i].work;
    work();
  }
  hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [](const Hook& h) { return h.owner == nullptr; }),
              hooks.end());
}

int keyCode(const SDL_Keysym& key) {
  switch (key.sym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return OF_KEY_RETURN;
    case SDLK_ESCAPE: return OF_KEY_ESC;
    case SDLK_BACKSPACE: return OF_KEY_BACKSPACE;
    case SDLK_TAB: return OF_KEY_TAB;
    case SDLK_DELETE: return OF_KEY_DEL;
    case SDLK_LEFT: return OF_KEY_LEFT;
    case SDLK_UP: return OF_KEY_UP;
    case SDLK_RIGHT: return OF_KEY_RIGHT;
    case SDLK_DOWN: return OF_KEY_DOWN;
    default: return -1;  // printable keys come as text input
  }
}

int mouseButton(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return OF_MOUSE_BUTTON_LEFT;
    case SDL_BUTTON_MIDDLE: return OF_MOUSE_BUTTON_MIDDLE;
    case SDL_BUTTON_RIGHT: return OF_MOUSE_BUTTON_RIGHT;
    default: return sdlButton - 1;
  }
}

int heldButton(Uint32 state) {
  if (state & SDL_BUTTON_LMASK) return OF_MOUSE_BUTTON_LEFT;
  if (state & SDL_BUTTON_MMASK) return OF_MOUSE_BUTTON_MIDDLE;
  if (state & SDL_BUTTON_RMASK) return OF_MOUSE_BUTTON_RIGHT;
  return -1;
}

// Drivers that show nothing on any screen: SDL falls back on them when no display
// answers, so they are used only when SDL_VIDEODRIVER asks for them.
bool showsNothing(const std::string& driver) { return driver == "offscreen" || driver == "dummy" || driver == "evdev"; }

// Starts SDL's video on the driver SDL_VIDEODRIVER names, or else on the first built-in
// driver that reaches a display. On failure, windowFailure names every driver tried.
bool initVideo() {
  if (const char* forced = SDL_getenv("SDL_VIDEODRIVER"); forced != nullptr && *forced != '\0') {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    windowFailure = std::string(SDL_GetError()) + " (SDL video drivers tried: " + forced + ")";
    return false;
  }
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    windowFailure = SDL_GetError();
    return false;
  }
  std::string tried;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); i++) {
    const std::string driver = SDL_GetVideoDriver(i);
    if (showsNothing(driver)) continue;
    // libwayland prints to standard error when it has nowhere to look for a display.
    const char* runtimeDir = SDL_getenv("XDG_RUNTIME_DIR");
    const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (driver == "wayland" && (runtimeDir == nullptr || *runtimeDir == '\0') && (wayland == nullptr || *wayland != '/')) {
      tried += (tried.empty() ? "" : "; ") + driver + ": XDG_RUNTIME_DIR not set";
      continue;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    tried += (tried.empty() ? "" : "; ") + driver + ": " + SDL_GetError();
  }
  windowFailure = "no display (SDL video drivers tried: " + tried + ")";
  return false;
}

void recordFailure(const char* step) {
  windowFailure = std::string(step) + ": " + SDL_GetError() + " (SDL video driver " + SDL_GetCurrentVideoDriver() + ")";
}

// Text input is UTF-8: every character of Latin-1 reaches the app as its code.
void deliverText(ofBaseApp& app, const char* utf8) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
  while (*p) {
    int code = -1;
    if (*p < 0x80) {
      code = *p++;
    } else if ((*p & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80) {
      code = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
      p += 2;
    } else {
      p++;
      while ((*p & 0xC0) == 0x80) p++;
    }
    if (code >= 32 && code <= 255 && code != 127) app.keyPressed(code);
  }
}
}  // namespace

namespace ofAppLoop {

bool openWindow(int width, int height) {
  if (window) return true;
  SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
  // SIGINT and SIGTERM become a quit event, which ends the loop after the frame.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "0");
  if (!initVideo()) {
    SDL_Quit();
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window = SDL_CreateWindow(windowTitle.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window) {
    recordFailure("no window");
    SDL_Quit();
    return false;
  }
  context = SDL_GL_CreateContext(window);
  if (!context) {
    recordFailure("no GL ES 2.0 context");
    SDL_DestroyWindow(window);
    window = nullptr;
    SDL_Quit();
    return false;
  }
  SDL_GL_MakeCurrent(window, context);
  SDL_GL_SetSwapInterval(verticalSync ? 1 : 0);  // not fatal when refused
  windowWidth = width;
  windowHeight = height;
  ofRenderer::init(width, height);
  SDL_StartTextInput();
  ofSeedRandom();
  takeHangUp();
  return true;
}

void closeWindow() {
  if (!window) return;
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
  giveBackHangUp();
  window = nullptr;
  context = nullptr;
}

bool isWindowOpen() { return window != nullptr; }

void runFrame(ofBaseApp& app, double frameSeconds, const EventSource& events, unsigned char* readBack) {
  recordFrameDuration(frameSeconds);
  ofRenderer::beginFrame();
  app.update();
  runHooks();
  app.draw();
  ofRenderer::flush();
  if (readBack) ofRenderer::readPixels(windowWidth, windowHeight, readBack);
  SDL_GL_SwapWindow(window);
  events(app);
}

void deliverWindowEvents(ofBaseApp& app) {
  // What other threads handed over came before the window events read now.
  runHandedWork();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:  // also what a termination signal turns into
        exitAsked = true;
        break;
      case SDL_KEYDOWN: {
        int key = keyCode(e.key.keysym);
        if (key == OF_KEY_ESC && escapeQuits) exitAsked = true;
        if (key >= 0) app.keyPressed(key);
        break;
      }
      case SDL_KEYUP: {
        int key = keyCode(e.key.keysym);
        if (key >= 0) app.keyReleased(key);
        break;
      }
      case SDL_TEXTINPUT: deliverText(app, e.text.text); break;
      case SDL_MOUSEMOTION: {
        app.mouseX = e.motion.x;
        app.mouseY = e.motion.y;
        int button = heldButton(e.motion.state);
        if (button >= 0)
          app.mouseDragged(e.motion.x, e.motion.y, button);
        else
          app.mouseMoved(e.motion.x, e.motion.y);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
        app.mouseX = e.button.x;
        app.mouseY = e.button.y;
        app.mousePressed(e.button.x, e.button.y, mouseButton(e.button.button));
        break;
      case SDL_MOUSEBUTTONUP:
        app.mouseX = e.button.x;
        app.mouseY = e.button.y;
        app.mouseReleased(e.button.x, e.button.y, mouseButton(e.button.button));
        break;
      default: break;
    }
  }
}

bool exitRequested() { return exitAsked || hungUp != 0; }
int exitStatus() { return exitCode; }
void resetExit() {
  exitAsked = false;
  exitCode = 0;
  hungUp = 0;
}
int targetFrameRate() { return frameRate; }

}  // namespace ofAppLoop

void ofSetupOpenGL(int width, int height, ofWindowMode) { ofAppLoop::openWindow(width, height); }

int ofRunApp(ofBaseApp* app) {
  if (!ofAppLoop::isWindowOpen()) {
    // The one word the program says about it: the log may be silenced.
    std::cerr << "cannot open the window: " << windowFailure << std::endl;
    delete app;
    return 1;
  }
  ofAppLoop::resetExit();
  app->setup();

  using clock = std::chrono::steady_clock;
  durationCount = durationNext = 0;
  auto last = clock::now();
  auto deadline = last;
  bool first = true;
  while (!ofAppLoop::exitRequested()) {
    auto now = clock::now();
    const double interval = first ? 0.0 : std::chrono::duration<double>(now - last).count();
    first = false;
    last = now;
    ofAppLoop::runFrame(*app, interval, ofAppLoop::deliverWindowEvents, nullptr);

    // Pace by our own clock: vsync may not block (virtual displays) or may run faster.
    const auto period = std::chrono::duration_cast<clock::duration>(
        std::chrono::duration<double>(1.0 / frameRate));
    deadline += period;
    now = clock::now();
    if (deadline < now - period) deadline = now;  // fell behind: do not try to catch up
    std::this_thread::sleep_until(deadline);
  }
  app->exit();
  int status = ofAppLoop::exitStatus();
  delete app;
  ofAppLoop::closeWindow();
  return status;
}

void ofSetWindowTitle(const std::string& title) {
  windowTitle = title;
  if (window) SDL_SetWindowTitle(window, title.c_str());
}

void ofSetFrameRate(int fps) {
  // A rate of 0 or below has no meaning for the pacing: the loop keeps the one it has.
  // Above kMaxFrameRate the loop would spin instead of sleeping between frames.
  if (fps > 0) frameRate = std::min(fps, kMaxFrameRate);
}

double ofGetLoopTimef() { return loopSeconds; }

float ofGetFrameRate() {
  double total = 0;
  for (int i = 0; i < durationCount; i++) total += durations[i];
  return total > 0 ? static_cast<float>(durationCount / total) : 0.f;
}

void ofSetVerticalSync(bool sync) {
  verticalSync = sync;
  if (window) SDL_GL_SetSwapInterval(sync ? 1 : 0);
}

void ofSetEscapeQuitsApp(bool quits) { escapeQuits = quits; }

void ofExit(int status) {
  exitAsked = true;
  exitCode = status;
}

int ofGetWindowWidth() { return windowWidth; }
int ofGetWindowHeight() { return windowHeight; }

int ofGetScreenWidth() {
  SDL_DisplayMode mode;
  if (window && SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0) return mode.w;
  return windowWidth;
}

int ofGetScreenHeight() {
  SDL_DisplayMode mode;
  if (window && SDL_GetDesktopDisplayMode(SDL_GetWindowDisplayIndex(window), &mode) == 0) return mode.h;
  return windowHeight;
}

void ofHideCursor() { SDL_ShowCursor(SDL_DISABLE); }
void ofShowCursor() { SDL_ShowCursor(SDL_ENABLE); }

void ofRunOnMainThread(const void* owner, std::function<void()> work) {
  std::lock_guard<std::mutex> lock(handedMutex);
  handed.push_back(Hook{owner, std::move(work)});
}

void ofCancelMainThreadWork(const void* owner) {
  std::lock_guard<std::mutex> lock(handedMutex);
  handed.erase(std::remove_if(handed.begin(), handed.end(), [owner](const Hook& h) { return h.owner == owner; }),
               handed.end());
}

void ofAddUpdateHook(const void* owner, std::function<void()> hook) {
  hooks.push_back(Hook{owner, std::move(hook)});
}

void ofRemoveUpdateHook(const void* owner) {
  for (Hook& h : hooks)
    if (h.owner == owner) h.owner = nullptr;
}
