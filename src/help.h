#pragma once

class ofApp;

// A fixed page listing the program's keys.
class c_help {
public:
  void initHelp(ofApp* app);
  void draw();
  void keyPressed(int key);

  ofApp* app;
};
