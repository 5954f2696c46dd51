#pragma once
#include <string>
#include "ofMain.h"

class ofApp;

// A rectangle drawn as a cell of an image or as a flat colour, with an optional white
// label to its right, and an inclusive hit test.
class c_button {
public:
  c_button(ofApp* app, ofRectangle rect);

  void setTexture(ofImage image, ofVec3f clipping);
  void updateTextureClipping(ofVec3f clipping);
  void setBackgroundColor(int color);
  void setLabel(std::string text);
  void setLabelOffet(ofVec3f offset);
  void enable();
  void disable();
  int isEnabled();
  void draw();
  bool isMouseOver(ofVec3f point);

  ofApp* app;
  ofRectangle rect;
  ofImage texture;
  ofVec3f textureClipping;
  int backgroundColor;
  std::string label;
  ofVec3f labelOffset;
  int enabled;
  int hasTexture;
  int hasLabel;
};
