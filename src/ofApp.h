#pragma once
#include "ofMain.h"
#include "ofxMidi.h"

class c_ttf;
class c_playlist;
class c_options;
class c_mix;
class c_home;
class c_help;
class c_movie;

// The window the program opens: the layout size the screens are drawn for.
#define WINDOW_WIDTH 1280
#define WINDOW_HEIGHT 720

// The panel the playlist editor and the settings screen are drawn on, centred in the window.
constexpr int kPanelWidth = 1200;
constexpr int kPanelHeight = 500;

// Screen states: the values of state and nextState.
#define STATE_STARTUP 1000
#define STATE_INTRO 0
#define STATE_HOME 1
#define STATE_PLAYLISTS 2
#define STATE_MIX 3
#define STATE_SETTINGS 4
#define STATE_HELP 5

// The one application object: holds what the screens share and routes the frame,
// the input and the MIDI messages to the screen shown.
class ofApp : public ofBaseApp, public ofxMidiListener {
public:
  ofApp();
  // Deletes the screens setup made.
  ~ofApp() override;
  ofApp(const ofApp&) = delete;
  ofApp& operator=(const ofApp&) = delete;

  void setup() override;
  void update() override;
  void draw() override;
  void exit() override;

  void windowResized(int w, int h) override;
  void keyPressed(int key) override;
  void keyReleased(int key) override;
  void mouseMoved(int x, int y) override;
  void mouseDragged(int x, int y, int button) override;
  void mousePressed(int x, int y, int button) override;
  void mouseReleased(int x, int y, int button) override;
  void dragEvent(ofDragInfo dragInfo) override;
  void gotMessage(ofMessage msg) override;

  void newMidiMessage(ofxMidiMessage& msg) override;

  bool isMouseXYIn(ofRectangle r, ofVec3f offset);
  bool isPointIn(ofVec3f p, ofRectangle r);
  int minMax(int value, int step, int low, int high, int wrap);

  int maxTracks;
  ofImage uiTexture;
  int state;
  int nextState;
  int nbCameras;
  int uiWidth;
  int uiHeight;
  int colorWhite;
  int colorPink;
  int colorBlue;
  int colorOrange;
  int colorPanel;
  int lastMouseY;
  int lastMouseX;
  ofxMidiIn midiIn;
  ofxMidiMessage midiMessage;
  c_movie** movies;
  ofVideoGrabber grabber;
  c_ttf* ttf;
  c_playlist* playlist;
  c_options* options;
  c_mix* mix;
  c_home* home;
  c_help* help;

private:
  void switchState();
  void leaveState();
  void routeMidiMessage(const ofxMidiMessage& msg);
};
