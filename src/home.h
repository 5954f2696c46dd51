#pragma once
#include <string>
#include "everySecond.h"
#include "ofMain.h"

class ofApp;

// The intro (a bouncing logo for 48 frames) and the home menu of five boxes.
class c_home {
public:
  void initHome(ofApp* app);
  void endOfIntro();
  void drawIntro();
  // Lists the MIDI ports for the SETTINGS box, once a second.
  void update();
  void draw();
  void keyPressed(int key);
  void mousePressed(int x, int y);
  void mouseReleased(int x, int y);
  // Performs the action of box 0..4.
  void activate(int box);

  ofApp* app;
  ofImage logo;
  ofImage introLogo;
  int selected;
  int clicked;
  int introCountdown;
  // What the SETTINGS box says of the MIDI ports, as of the last listing.
  std::string midiPortsText;

private:
  c_everySecond portListing;
};
