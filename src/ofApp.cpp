#include "ofApp.h"
#include <iostream>
#include "help.h"
#include "home.h"
#include "mix.h"
#include "options.h"
#include "playlist.h"
#include "ttf.h"
#include "userFiles.h"

ofApp::ofApp()
    : maxTracks(0),
      state(0),
      nextState(0),
      nbCameras(0),
      uiWidth(0),
      uiHeight(0),
      colorWhite(0),
      colorPink(0),
      colorBlue(0),
      colorOrange(0),
      colorPanel(0),
      lastMouseY(0),
      lastMouseX(0),
      midiIn("ofxMidiIn Client"),
      movies(nullptr),
      ttf(nullptr),
      playlist(nullptr),
      options(nullptr),
      mix(nullptr),
      home(nullptr),
      help(nullptr) {}

ofApp::~ofApp() {
  // Stop MIDI delivery, then drop the messages not handed to a screen yet: no message
  // reaches a screen once the screens go.
  midiIn.closePort();
  ofCancelMainThreadWork(this);
  // The screens read each other's members: each goes before those made earlier.
  delete help;
  delete home;
  delete mix;
  delete playlist;
  delete options;
  delete ttf;
}

void ofApp::setup() {
  std::cout << "recommended screen resolution : 1280 x 720" << std::endl;
  std::cout << "your screen is : " << ofGetScreenWidth() << " x " << ofGetScreenHeight() << std::endl;

  std::vector<ofVideoDevice> devices = grabber.listDevices();
  nbCameras = static_cast<int>(devices.size());
  if (devices.empty()) {
    std::cout << "No camera detected" << std::endl;
  } else {
    std::cout << "camera detected : " << devices[0].deviceName;
    if (!devices[0].bAvailable) std::cout << " - unavailable ";
    std::cout << std::endl;
    grabber.setDeviceID(0);
    grabber.setDesiredFrameRate(30);
    grabber.setup(640, 360, true);
  }

  ofBackground(0, 0, 0, 255);
  ofSetVerticalSync(true);
  ofSetEscapeQuitsApp(false);
  ofSetFrameRate(25);

  uiWidth = WINDOW_WIDTH;
  uiHeight = WINDOW_HEIGHT;
  colorWhite = 0xFFFFFF;
  colorPink = 0xFE00C3;
  colorBlue = 0x59B1FF;
  colorOrange = 0xFFB000;
  colorPanel = 0x303030;
  lastMouseY = 0;
  lastMouseX = 0;

  uiTexture.load("ui/textureUI.png");

  ttf = new c_ttf();
  ttf->loadFonts();

  // Saves interrupted by a kill or a power cut leave their temporary files behind.
  removeLeftoverSaves();
  options = new c_options();
  options->initOptions(this, uiTexture);
  options->lireXML();

  playlist = new c_playlist();
  playlist->initPlaylist(this, uiTexture);
  playlist->lireXML();

  mix = new c_mix(this);

  home = new c_home();
  home->initHome(this);

  help = new c_help();
  help->initHelp(this);

  state = STATE_STARTUP;
  nextState = STATE_INTRO;

  std::cout << "checking midi ports..." << std::endl;
  ofxMidiIn::listPorts();
  midiIn.ignoreTypes(false, false, false);
  midiIn.addListener(this);
  midiIn.setVerbose(true);
  midiIn.openPort(0);

  options->lireMidiXML();
}

void ofApp::update() {
  switch (state) {
    case STATE_INTRO:
      ofHideCursor();
      home->introCountdown -= 1;
      if (home->introCountdown <= 0) {
        home->endOfIntro();
        nextState = STATE_HOME;
      }
      break;
    case STATE_HOME: home->update(); break;
    case STATE_PLAYLISTS: playlist->update(); break;
    case STATE_MIX: mix->update(); break;
    case STATE_SETTINGS: options->update(); break;
    default: break;
  }

  if (nextState != state) switchState();
}

void ofApp::switchState() {
  ofLogNotice("new state") << nextState;

  leaveState();

  switch (nextState) {
    case STATE_PLAYLISTS: playlist->enter(); break;
    case STATE_MIX: ofHideCursor(); break;
    case STATE_HOME:
      ofBackground(0, 0, 0, 255);
      ofSetHexColor(0xFFFFFF);
      ofShowCursor();
      break;
    default: break;
  }

  state = nextState;
}

// The leave action of the screen shown: the editor and the settings screen save their
// files here, the mix stops its clips.
void ofApp::leaveState() {
  switch (state) {
    case STATE_HOME: home->clicked = 0; break;
    case STATE_PLAYLISTS:
      playlist->isMouseDown = 0;
      playlist->isPressHandled = 0;
      playlist->isDragging = 0;
      playlist->exit();
      break;
    case STATE_MIX:
      mix->stopMix();
      mix->selectedFamille = 0;
      break;
    case STATE_SETTINGS: options->exit(); break;
    default: break;
  }
}

// However the program ends (the home menu's QUIT, a termination signal, the window's
// close button), the screen shown is left as a screen change would leave it, so no
// edit made on it is lost.
void ofApp::exit() { leaveState(); }

void ofApp::draw() {
  ofSetHexColor(0xFFFFFF);
  switch (state) {
    case STATE_INTRO: home->drawIntro(); break;
    case STATE_HOME: home->draw(); break;
    case STATE_PLAYLISTS: playlist->draw(uiTexture); break;
    case STATE_MIX:
      mix->draw();
      mix->drawUI();
      break;
    case STATE_SETTINGS: options->draw(uiTexture); break;
    case STATE_HELP: help->draw(); break;
    default: break;
  }

  if (options->displayFramerate != 0) {
    ofSetHexColor(0x000000);
    ofDrawRectangle(5, 5, 40, 18);
    ofSetHexColor(0xFFFFFF);
    ofDrawBitmapString(ofToString(ofGetFrameRate(), 1), 10, 19);
  }
}

void ofApp::keyPressed(int key) {
  if (key == 10) key = 13;
  switch (state) {
    case STATE_INTRO: home->introCountdown = 1; break;
    case STATE_HOME: home->keyPressed(key); break;
    case STATE_PLAYLISTS: playlist->keyPressed(key); break;
    case STATE_MIX: mix->keyPressed(key); break;
    case STATE_SETTINGS: options->keyPressed(key); break;
    case STATE_HELP: help->keyPressed(key); break;
    default: break;
  }
}

void ofApp::keyReleased(int) {}

void ofApp::mouseMoved(int x, int y) {
  switch (state) {
    case STATE_PLAYLISTS: playlist->mouseMoved(x, y); break;
    case STATE_SETTINGS: options->mouseMoved(x, y); break;
    default: break;
  }
}

void ofApp::mouseDragged(int x, int y, int) {
  if (state == STATE_PLAYLISTS) playlist->mouseDragged(x, y);
}

void ofApp::mousePressed(int x, int y, int) {
  lastMouseX = x;
  lastMouseY = y;
  switch (state) {
    case STATE_INTRO: home->introCountdown = 1; break;
    case STATE_HOME: home->mousePressed(x, y); break;
    case STATE_PLAYLISTS: playlist->mousePressed(x, y); break;
    case STATE_SETTINGS: options->mousePressed(x, y); break;
    default: break;
  }
}

void ofApp::mouseReleased(int x, int y, int button) {
  lastMouseX = x;
  lastMouseY = y;
  if (button != 0) return;
  switch (state) {
    case STATE_HOME: home->mouseReleased(x, y); break;
    case STATE_PLAYLISTS: playlist->mouseReleased(x, y); break;
    default: break;
  }
}

void ofApp::windowResized(int, int) {}
void ofApp::dragEvent(ofDragInfo) {}
void ofApp::gotMessage(ofMessage) {}

// MIDI messages arrive on the MIDI kit's input thread. A copy of each is handed to the
// main thread, which passes it to the screens among the key and mouse events, in the
// order they all arrived, so a screen's MIDI handler never runs beside its update,
// draw or input handlers, and no lock is held while a port is opened or closed.
void ofApp::newMidiMessage(ofxMidiMessage& msg) {
  ofRunOnMainThread(this, [this, msg] { routeMidiMessage(msg); });
}

void ofApp::routeMidiMessage(const ofxMidiMessage& msg) {
  midiMessage = msg;
  switch (state) {
    case STATE_MIX: mix->newMidiMessage(midiMessage); break;
    case STATE_SETTINGS: options->newMidiMessage(midiMessage); break;
    default: break;
  }
}

bool ofApp::isMouseXYIn(ofRectangle r, ofVec3f offset) {
  float x = r.x + offset.x;
  float y = r.y + offset.y;
  float mx = static_cast<float>(lastMouseX);
  float my = static_cast<float>(lastMouseY);
  return x <= mx && mx <= x + r.width && y <= my && my <= y + r.height;
}

bool ofApp::isPointIn(ofVec3f p, ofRectangle r) {
  return r.x <= p.x && p.x <= r.x + r.width && r.y <= p.y && p.y <= r.y + r.height;
}

int ofApp::minMax(int value, int step, int low, int high, int wrap) {
  int v = value + step;
  if (wrap) {
    if (v < low) return high;
    if (v > high) return low;
    return v;
  }
  if (v < low) return low;
  if (v > high) return high;
  return v;
}
