/*
 * Draws one button and tests points against it. setTexture switches drawing from the flat
 * background colour to a cell of the image, drawn at half alpha while disabled. setLabel adds
 * white text, drawn through the owner's ttf, to the right of the rectangle.
 */
#include "button.h"
#include "ofApp.h"
#include "ttf.h"

c_button::c_button(ofApp* owner, ofRectangle r)
    : app(owner),
      rect(r),
      textureClipping(0, 0, 0),
      backgroundColor(0xFF33CC),
      label(""),
      labelOffset(4, 16, 0),
      enabled(1),
      hasTexture(0),
      hasLabel(0) {}

void c_button::setTexture(ofImage image, ofVec3f clipping) {
  texture = image;
  textureClipping = clipping;
  hasTexture = 1;
}

void c_button::updateTextureClipping(ofVec3f clipping) { textureClipping = clipping; }

void c_button::setBackgroundColor(int color) { backgroundColor = color; }

void c_button::setLabel(std::string text) {
  label = text;
  hasLabel = 1;
}

void c_button::setLabelOffet(ofVec3f offset) { labelOffset = offset; }

void c_button::enable() { enabled = 1; }

void c_button::disable() { enabled = 0; }

int c_button::isEnabled() { return enabled; }

void c_button::draw() {
  if (hasTexture) {
    ofScopedBlendMode blend(OF_BLENDMODE_ALPHA);
    ofScopedColor tint(255, 255, 255, enabled == 0 ? 127 : 255);
    // The cell has the rectangle's size, and its top-left corner in the image is
    // textureClipping.x, .y.
    texture.drawSubsection(rect.x, rect.y, rect.width, rect.height, textureClipping.x, textureClipping.y);
  } else {
    ofSetHexColor(backgroundColor);
    ofDrawRectangle(rect);
    ofSetHexColor(0xFFFFFF);
  }
  if (hasLabel) {
    ofSetHexColor(0xFFFFFF);
    // For example, rect.x 10, width 32 and the default offset 4 give x 46, just past the right
    // edge.
    int x = static_cast<int>(rect.x + rect.width + labelOffset.x);
    int y = static_cast<int>(rect.y + labelOffset.y);
    app->ttf->s(label, x, y, 0);
  }
}

// Points on the border count as inside.
bool c_button::isMouseOver(ofVec3f p) {
  return rect.x <= p.x && p.x <= rect.x + rect.width && rect.y <= p.y && p.y <= rect.y + rect.height;
}
