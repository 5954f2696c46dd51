#pragma once
#include "ofxMidi.h"

class ofApp;

// The live mix screen. Not built yet: the screen shows nothing and only Escape acts,
// leading back to the home screen.
class c_mix {
public:
  explicit c_mix(ofApp* app);
  void update();
  void draw();
  void drawUI();
  void stopMix();
  void keyPressed(int key);
  void newMidiMessage(ofxMidiMessage& msg);

  ofApp* app;
  int selectedFamille;
};
