#include "mix.h"
#include "ofApp.h"

c_mix::c_mix(ofApp* owner) : app(owner), selectedFamille(0) {}
void c_mix::update() {}
void c_mix::draw() {}
void c_mix::drawUI() {}
void c_mix::stopMix() {}
void c_mix::keyPressed(int) {}
void c_mix::newMidiMessage(ofxMidiMessage&) {}
