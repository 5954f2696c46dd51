#include "mix.h"
#include "ofApp.h"

c_mix::c_mix(ofApp* owner) : app(owner), selectedFamille(0) {}
void c_mix::update() {}
void c_mix::draw() {}
void c_mix::drawUI() {}
void c_mix::stopMix() {}
// Until the mix exists its screen is the empty chooser, which Escape leaves.
void c_mix::keyPressed(int key) {
  if (key == OF_KEY_ESC) app->nextState = STATE_HOME;
}
void c_mix::newMidiMessage(ofxMidiMessage&) {}
