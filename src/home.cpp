/*
 * Runs the intro animation and the home menu, a logo slot followed by five coloured boxes that
 * lead to the mix, the playlist editor, the settings, the help, or quit. initHome loads both
 * images and sets introCountdown to 48, from which drawIntro derives the bounce step; endOfIntro
 * then frees the intro image. Keys move the selection and return activates it. Mouse press and
 * release reuse keyPressed with key 0, which matches no key and only runs the hit test while
 * clicked is set.
 */
#include "home.h"
#include "ofApp.h"
#include "playlist.h"
#include "ttf.h"

namespace {
// Vertical offset of the intro logo for intro steps 2 to 24; other steps use 10.
const int introBounce[23] = {9, 7, 4, 1, -1, -3, -5, -6, -7, -8, -8, -9, -9, -9, -10, -10, -10, -10, -10, -3, 4, 8, 9};

constexpr int kBoxCount = 5;
constexpr int kBoxPitch = 114;
constexpr int kBoxSize = 104;
const char* const kBoxLabels[kBoxCount] = {"MIX", "EDIT", "SETTINGS", "HELP", "QUIT"};

// Adds the plural s only above one, so zero and one both stay singular.
std::string playlistCountText(int count) {
  std::string text = ofToString(count) + " playslist";
  if (count > 1) text += "s";
  return text;
}

// Empty when no port is listed, so the SETTINGS box then shows nothing under its label.
std::string midiPortText(const std::vector<std::string>& ports) {
  if (ports.empty()) return "";
  std::string text = ports.size() == 1 ? "midi controller:\n\n" : "midi controllers:\n\n";
  for (const std::string& name : ports) text += "- " + name + "\n";
  return text;
}

// The menu block (logo slot and five boxes, 674 x 104) centred in the window.
ofVec3f menuOrigin() {
  return ofVec3f((ofGetWindowWidth() - 674) / 2, (ofGetWindowHeight() - 104) / 2, 0);
}
}  // namespace

void c_home::initHome(ofApp* owner) {
  ofLogNotice() << "initHome";
  app = owner;
  selected = 0;
  logo.load("ui/logo.png");
  introLogo.load("ui/logo-Wendrivo.png");
  clicked = 0;
  introCountdown = 48;
}

void c_home::endOfIntro() { introLogo.clear(); }

void c_home::drawIntro() {
  // Step 0 at countdown 48; steps above 24 wrap back by 24. Countdown 10 gives step 38, then 14,
  // which reads introBounce[12]. Steps 0 and 1 fall below the table and draw at offset 10.
  int step = 48 - introCountdown;
  while (step > 24) step -= 24;
  int offset = (step >= 2 && step <= 24) ? introBounce[step - 2] : 10;
  introLogo.draw((ofGetWindowWidth() - 320) / 2, (ofGetWindowHeight() - 240) / 2 + offset);
}

void c_home::update() {
  // Pacing the listing keeps the frame from querying the MIDI system every frame.
  if (portListing.due()) midiPortsText = midiPortText(ofxMidiIn::getPortList());
}

void c_home::draw() {
  ofScopedMatrix matrix;
  const int boxColors[kBoxCount] = {app->colorPink, app->colorBlue, app->colorOrange, app->colorBlue,
                                    app->colorPink};
  // Only the EDIT and SETTINGS boxes carry a second line; the others get empty strings.
  const std::string subTexts[kBoxCount] = {"", playlistCountText(app->playlist->nbFamilles), midiPortsText,
                                           "", ""};

  ofVec3f origin = menuOrigin();
  ofTranslate(origin.x, origin.y);
  ofSetHexColor(0xFFFFFF);
  logo.draw(0, 0);

  for (int i = 0; i < kBoxCount; i++) {
    // Box i starts at 114*(i+1), leaving x 0 to 113 for the logo. Box 4 spans 570 to 673, hence
    // the 674-wide block.
    int x = kBoxPitch * (i + 1);
    ofSetHexColor(boxColors[i]);
    ofDrawRectangle(x, 0, kBoxSize, kBoxSize);
    ofSetHexColor(i == selected ? app->colorWhite : 0x000000);
    app->ttf->s(kBoxLabels[i], x + 6, 20, 1);
    app->ttf->s(subTexts[i], x + 6, 32, 0);
  }

  ofSetHexColor(0xFFFFFF);
  int sx = kBoxPitch * (selected + 1);
  ofDrawRectangle(sx, 0, kBoxSize, 2);
  ofDrawRectangle(sx, 102, kBoxSize, 2);
  ofDrawRectangle(sx, 0, 2, kBoxSize);
  ofDrawRectangle(sx + 102, 0, 2, kBoxSize);

  app->ttf->texte("v1.4 - 02/07/2017", 0, 114, app->colorWhite, 0);
  app->ttf->texte("Corvanel live video mixer", 0, 127, app->colorWhite, 0);
  app->ttf->texte("clips in data/videos, playlists in data/userdata", 0, 140, app->colorWhite, 0);
  app->ttf->texte("free software, use it and share it", 605, 114, app->colorWhite, 0);
  app->ttf->texte("Many Thanks to Zelmot for making it possible to add midi controllers support", 0, 184,
                  app->colorOrange, 0);
  ofSetHexColor(0xFFFFFF);
}

void c_home::keyPressed(int key) {
  if (key == OF_KEY_LEFT) {
    if (selected > 0) selected -= 1;
  } else if (key == OF_KEY_RIGHT) {
    if (selected <= 3) selected += 1;
  } else if (key == OF_KEY_RETURN) {
    activate(selected);
  }
  // mousePressed sets clicked, so a press on a box activates it. mouseReleased clears clicked
  // first, so a release does nothing.
  if (clicked) {
    ofVec3f origin = menuOrigin();
    for (int i = 0; i < kBoxCount; i++) {
      if (app->isMouseXYIn(ofRectangle(kBoxPitch * (i + 1), 0, kBoxSize, kBoxSize), origin)) {
        activate(i);
        return;
      }
    }
  }
}

// Boxes map in label order; a value outside 0 to 4 does nothing.
void c_home::activate(int box) {
  switch (box) {
    case 0: app->nextState = STATE_MIX; break;
    case 1: app->nextState = STATE_PLAYLISTS; break;
    case 2: app->nextState = STATE_SETTINGS; break;
    case 3: app->nextState = STATE_HELP; break;
    case 4: ofExit(0); break;
  }
}

void c_home::mousePressed(int, int) {
  clicked = 1;
  keyPressed(0);
}

void c_home::mouseReleased(int, int) {
  clicked = 0;
  keyPressed(0);
}
