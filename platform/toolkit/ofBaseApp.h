#pragma once
// Base of an application: the main loop calls these handlers on the main thread.
#include "ofTypes.h"

class ofBaseApp {
public:
  virtual ~ofBaseApp() = default;

  virtual void setup() {}
  virtual void update() {}
  virtual void draw() {}
  virtual void exit() {}

  virtual void windowResized(int, int) {}
  virtual void keyPressed(int) {}
  virtual void keyReleased(int) {}
  virtual void mouseMoved(int, int) {}
  virtual void mouseDragged(int, int, int) {}
  virtual void mousePressed(int, int, int) {}
  virtual void mouseReleased(int, int, int) {}
  virtual void mouseScrolled(int, int, float, float) {}
  virtual void mouseEntered(int, int) {}
  virtual void mouseExited(int, int) {}
  virtual void dragEvent(ofDragInfo) {}
  virtual void gotMessage(ofMessage) {}

  // Last pointer position, kept by the loop.
  int mouseX = 0;
  int mouseY = 0;
};
