#include "playlist.h"
#include "ofApp.h"

void c_playlist::initPlaylist(ofApp* owner, ofImage) {
  app = owner;
  nbFamilles = 0;
  isMouseDown = 0;
  isPressHandled = 0;
  isDragging = 0;
}
void c_playlist::lireXML() {}
void c_playlist::update() {}
void c_playlist::draw(ofImage) {}
void c_playlist::enter() {}
void c_playlist::exit() {}
void c_playlist::keyPressed(int key) {
  if (key == OF_KEY_ESC) app->nextState = STATE_HOME;
}
void c_playlist::mouseMoved(int, int) {}
void c_playlist::mousePressed(int, int) {}
void c_playlist::mouseReleased(int, int) {}
void c_playlist::mouseDragged(int, int) {}
