#include "ofAppRunner.h"
#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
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
int frameRate = 60;
bool verticalSync = false;
bool escapeQuits = true;
bool exitAsked = false;
int exitCode = 0;

// Measured frame rate: frames over the last second or so of frame durations.
constexpr int kRateWindow = 32;
double durations[kRateWindow] = {};
int durationCount = 0, durationNext = 0;

struct Hook {
  const void* owner;
  std::function<void()> work;
};
std::vector<Hook> hooks;

void recordFrameDuration(double seconds) {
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
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    ofLogError("window") << SDL_GetError();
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
  window = SDL_CreateWindow("Corvanel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                            SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window) {
    ofLogError("window") << SDL_GetError();
    SDL_Quit();
    return false;
  }
  context = SDL_GL_CreateContext(window);
  if (!context) {
    ofLogError("window") << SDL_GetError();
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
  return true;
}

void closeWindow() {
  if (!window) return;
  SDL_GL_DeleteContext(context);
  SDL_DestroyWindow(window);
  SDL_Quit();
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
  if (readBack) ofRenderer::readPixels(windowWidth, windowHeight, readBack);
  SDL_GL_SwapWindow(window);
  events(app);
}

void deliverWindowEvents(ofBaseApp& app) {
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

bool exitRequested() { return exitAsked; }
int exitStatus() { return exitCode; }
void resetExit() {
  exitAsked = false;
  exitCode = 0;
}
int targetFrameRate() { return frameRate; }

}  // namespace ofAppLoop

void ofSetupOpenGL(int width, int height, ofWindowMode) { ofAppLoop::openWindow(width, height); }

int ofRunApp(ofBaseApp* app) {
  if (!ofAppLoop::isWindowOpen() && !ofAppLoop::openWindow(1280, 720)) {
    delete app;
    return 1;
  }
  ofAppLoop::resetExit();
  app->setup();

  using clock = std::chrono::steady_clock;
  auto last = clock::now();
  auto deadline = last;
  while (!ofAppLoop::exitRequested()) {
    auto now = clock::now();
    double seconds = std::chrono::duration<double>(now - last).count();
    last = now;
    ofAppLoop::runFrame(*app, seconds, ofAppLoop::deliverWindowEvents, nullptr);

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

void ofSetFrameRate(int fps) {
  // A rate of 0 or below has no meaning for the pacing: the loop keeps the one it has.
  if (fps > 0) frameRate = fps;
}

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

void ofAddUpdateHook(const void* owner, std::function<void()> hook) {
  hooks.push_back(Hook{owner, std::move(hook)});
}

void ofRemoveUpdateHook(const void* owner) {
  for (Hook& h : hooks)
    if (h.owner == owner) h.owner = nullptr;
}
