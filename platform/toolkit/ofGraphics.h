#pragma once
// Drawing state and shapes: colour, transformation, blending, background.
#include <string>
#include "ofConstants.h"
#include "ofTypes.h"

void ofSetHexColor(int hexColor);                     // 0xRRGGBB, alpha 255
void ofSetColor(int r, int g, int b, int a = 255);

void ofPushMatrix();
void ofPopMatrix();
void ofTranslate(float x, float y, float z = 0);

void ofDrawRectangle(float x, float y, float w, float h);
void ofDrawRectangle(const ofRectangle& r);
void ofDrawCircle(float x, float y, float radius);

void ofEnableAlphaBlending();
void ofDisableAlphaBlending();
void ofEnableBlendMode(ofBlendMode mode);
void ofDisableBlendMode();

// Sets the colour every frame starts from and fills the current target with it now.
void ofBackground(int r, int g, int b, int a = 255);
// Fills the current target (screen or bound frame buffer) with the colour, blending ignored.
void ofClear(int r, int g, int b, int a);

// The built-in 8 x 13 bitmap font; y is the baseline.
void ofDrawBitmapString(const std::string& text, float x, float y);
