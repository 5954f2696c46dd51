#pragma once
#include <string>
#include "ofMain.h"

class ofApp;
class c_button;

// One entry of a playlist's track list.
struct s_track {
  std::string path;  // folder path and file name, or "CAMERA"
  c_button* btnRemove;
  c_button* btnPreview;
};

// One playlist: 50 usable entries and one spare for an insertion in progress.
struct s_famille {
  s_track trackList[51];
  c_button* btnEditName;
  int trackCount;
  std::string name;
};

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
  s_famille familles[50];
  int isMouseDown;
  int isPressHandled;
  int isDragging;
};
