#pragma once
#include "ofMain.h"

class ofApp;

// The playlists and the playlist editor screen. Not built yet: there are no playlists,
// the screen shows nothing and only Escape acts, leading back to the home screen.
class c_playlist {
public:
  void initPlaylist(ofApp* app, ofImage uiTexture);
  void lireXML();
  void update();
  void draw(ofImage uiTexture);
  void enter();
  void exit();
  void keyPressed(int key);
  void mouseMoved(int x, int y);
  void mousePressed(int x, int y);
  void mouseReleased(int x, int y);
  void mouseDragged(int x, int y);

  ofApp* app;
  int nbFamilles;
  int isMouseDown;
  int isPressHandled;
  int isDragging;
};
