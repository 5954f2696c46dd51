#include "options.h"
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <iostream>
#include "button.h"
#include "midiInput.h"
#include "ofApp.h"
#include "ttf.h"
#include "userFiles.h"

namespace {

const char* const kSettingsPath = "userdata/settings.xml";
const char* const kMidiPath = "userdata/midi.xml";
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";

// The most clips a playlist holds: the clip limit when the settings file gives none.
constexpr int kMaxTracksLimit = 50;

// Sprite atlas cells (24 x 24).
const ofVec3f kRadioOff(72, 48, 0);
const ofVec3f kRadioOn(96, 48, 0);
ofVec3f checkBoxCell(int value) { return ofVec3f(24 * (value + 1), 48, 0); }

constexpr int kRightColumnX = 400;

// How each group of rows is drawn: column, title and the label of row i.
struct GroupLook {
  int x;
  const char* title;
  const char* name;       // followed by the row number; null: names[i] alone
  const char* names[3];
  const char* noteSeparator;
};
const GroupLook kGroupLooks[5] = {
    {10, "play track", "track ", {}, " > button "},
    {160, "toggle effect", "effect ", {}, " > button "},
    {310, "select effect preset", "preset ", {}, " > button "},
    {460, "select blend mode", "blend mode ", {}, " > b "},
    {610, "other", nullptr, {"previous track", "next track", "toggle active layer"}, " > b "},
};

void appendInt(std::string& out, int value) {
  char digits[16];
  std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end.ptr);
}

// Labels are rebuilt every frame into this one string, so that drawing allocates
// nothing once it has grown; a button is told only when its label changed.
std::string labelScratch;

void setLabelIfChanged(c_button* button, const std::string& label) {
  if (!button->hasLabel || button->label != label) button->setLabel(label);
}

// The value of an element as strtol reads it: leading blanks skipped, a sign and the
// digits that follow, the rest ignored; no digits give 0. Kept in the int range.
int readInt(const ofXml& xml, const std::string& path) {
  const std::string text = xml.getValue(path);
  long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

void writeElement(ofFile& file, const char* tag, int value) {
  file << "<" << tag << ">" << value << "</" << tag << ">\n";
}

c_button* newSpriteButton(ofApp* app, ofRectangle rect, const ofImage& texture, ofVec3f cell) {
  c_button* button = new c_button(app, rect);
  button->setTexture(texture, cell);
  return button;
}

}  // namespace

void c_options::initOptions(ofApp* owner, ofImage texture) {
  app = owner;
  uiTexture = texture;

  panelHeight = 500;
  panelWidth = 1200;
  displayFramerate = 0;
  displayUI = 1;
  framerate = 25;

  btn25fps = newSpriteButton(app, ofRectangle(10, 10, 24, 24), uiTexture, kRadioOn);
  btn25fps->setLabel("25 fps");
  btn30fps = newSpriteButton(app, ofRectangle(90, 10, 24, 24), uiTexture, kRadioOff);
  btn30fps->setLabel("30 fps");
  btnDisplayFramerate = newSpriteButton(app, ofRectangle(10, 40, 24, 24), uiTexture, checkBoxCell(displayFramerate));
  btnDisplayFramerate->setLabel("display framerate");
  btnDisplayUI = newSpriteButton(app, ofRectangle(10, 70, 24, 24), uiTexture, checkBoxCell(displayUI));
  btnDisplayUI->setLabel("display user interface while mixing");

  midiChannel = 0;
  waitingForInput = false;
  nbMidiPorts = ofxMidiIn::getNumPorts();

  // The port radios are sprites as well; setMidiChannel picks their cells.
  for (int i = 0; i < 2; i++) {
    btnMidiChannel[i] = newSpriteButton(app, ofRectangle(10, 10 + 30 * i, 24, 24), uiTexture, kRadioOff);
  }

  nbTracks = kTrackRows;
  nbEffects = 6;
  nbPresets = kPresetRows;
  nbBlends = kBlendRows;
  nbOthers = kOtherRows;

  struct RowsMade {
    c_midiInput** rows;
    int made;
  };
  const RowsMade groups[5] = {{tracks, kTrackRows}, {effects, kEffectRows}, {presets, kPresetRows},
                              {blends, kBlendRows}, {others, kOtherRows}};
  for (int g = 0; g < 5; g++) {
    for (int i = 0; i < groups[g].made; i++) {
      // The last row's label ("toggle active layer" and its note) is the longest.
      const bool wide = g == 4 && i == 2;
      c_midiInput* row = new c_midiInput();
      groups[g].rows[i] = row;
      row->button = new c_button(app, ofRectangle(10 + 150 * g, 120 + 30 * i, wide ? 146 : 124, 24));
      row->button->setLabelOffet(ofVec3f(wide ? -138 : -116, 16, 0));
    }
  }

  setMidiChannel(midiChannel);
  setFramerate(25);
}

void c_options::setFramerate(int rate) {
  framerate = rate;
  if (rate == 25) {
    btn25fps->updateTextureClipping(kRadioOn);
    btn30fps->updateTextureClipping(kRadioOff);
  } else if (rate == 30) {
    btn25fps->updateTextureClipping(kRadioOff);
    btn30fps->updateTextureClipping(kRadioOn);
  }
  ofSetFrameRate(framerate);
}

void c_options::setMidiChannel(int index) {
  midiChannel = index;
  const int n = ofxMidiIn::getNumPorts();
  if (midiChannel >= n) {
    std::cout << "warning: midi channel " << midiChannel << " selected but there is/are " << n
              << " controller(s) plugged in " << std::endl;
    if (n > 0) midiChannel = n - 1;
  }
  if (midiChannel == 0) {
    btnMidiChannel[0]->updateTextureClipping(kRadioOn);
    btnMidiChannel[1]->updateTextureClipping(kRadioOff);
  } else if (midiChannel == 1) {
    btnMidiChannel[0]->updateTextureClipping(kRadioOff);
    btnMidiChannel[1]->updateTextureClipping(kRadioOn);
  }
  // A negative index becomes a port number past every port: the kit refuses it.
  app->midiIn.openPort(static_cast<unsigned int>(midiChannel));
}

void c_options::update() { nbMidiPorts = ofxMidiIn::getNumPorts(); }

// ---- MIDI learn ----

c_options::Group c_options::group(int g) const {
  switch (g) {
    case 0: return {tracks, std::clamp(nbTracks, 0, kTrackRows)};
    case 1: return {effects, std::clamp(nbEffects, 0, kEffectRows)};
    case 2: return {presets, std::clamp(nbPresets, 0, kPresetRows)};
    case 3: return {blends, std::clamp(nbBlends, 0, kBlendRows)};
    default: return {others, std::clamp(nbOthers, 0, kOtherRows)};
  }
}

int c_options::rowsInUse(c_midiInput* rows[kRowsMade]) {
  int count = 0;
  for (int g = 0; g < 5; g++) {
    const Group in = group(g);
    for (int i = 0; i < in.inUse; i++) rows[count++] = in.rows[i];
  }
  return count;
}

void c_options::newMidiMessage(ofxMidiMessage& message) {
  lastMidiMessage = message;
  if (!waitingForInput) return;
  waitingForInput = false;
  const int note = lastMidiMessage.pitch;
  c_midiInput* rows[kRowsMade];
  const int n = rowsInUse(rows);
  for (int i = 0; i < n; i++) {
    if (rows[i]->waiting) {
      rows[i]->pitch = note;
      rows[i]->waiting = false;
    }
  }
  checkForConflicts();
}

void c_options::clearPitch() {
  c_midiInput* rows[kRowsMade];
  const int n = rowsInUse(rows);
  for (int i = 0; i < n; i++) {
    if (rows[i]->waiting) {
      rows[i]->waiting = false;
      rows[i]->pitch = 0;
    }
  }
  checkForConflicts();
}

void c_options::checkForConflicts() {
  c_midiInput* rows[kRowsMade];
  const int n = rowsInUse(rows);
  int pitches[kRowsMade];
  for (int i = 0; i < n; i++) pitches[i] = rows[i]->pitch;
  for (int i = 0; i < n; i++) {
    rows[i]->conflict = false;
    if (pitches[i] != 0 && std::count(pitches, pitches + n, pitches[i]) > 1) rows[i]->conflict = true;
  }
}

void c_options::startLearn(c_midiInput* row) {
  waitingForInput = true;
  row->waiting = true;
}

// Escape during a learn: the selection is dropped, every note stays.
void c_options::endLearn() {
  waitingForInput = false;
  c_midiInput* rows[kRowsMade];
  const int n = rowsInUse(rows);
  for (int i = 0; i < n; i++) rows[i]->waiting = false;
}

// ---- Files ----

void c_options::lireXML() {
  ofXml xml;
  loadDocument(kSettingsPath, xml);
  if (xml.getNumChildren("fps") > 0) displayFramerate = readInt(xml, "fps[0]");
  if (xml.getNumChildren("framerate") > 0) setFramerate(readInt(xml, "framerate[0]"));
  if (xml.getNumChildren("ui") > 0) displayUI = readInt(xml, "ui[0]");
  // The playlists are read next and keep at most maxTracks clips each: a file without
  // the limit must not empty them.
  if (xml.getNumChildren("maxTracks") > 0) {
    app->maxTracks = std::clamp(readInt(xml, "maxTracks[0]"), 0, kMaxTracksLimit);
  } else {
    app->maxTracks = kMaxTracksLimit;
  }
  ofLogNotice() << "MAX_TRACKS: " << app->maxTracks;
  showCheckBoxes();
}

void c_options::lireMidiXML() {
  if (!ofFile::doesFileExist(kMidiPath)) return;
  ofXml xml;
  loadDocument(kMidiPath, xml);
  setMidiChannel(readInt(xml, "channelIndex[0]"));
  for (int i = 0; i < kTrackRows; i++) tracks[i]->pitch = readInt(xml, "track[" + ofToString(i) + "]");
  for (int i = 0; i < kEffectRows; i++) effects[i]->pitch = readInt(xml, "effect[" + ofToString(i) + "]");
  for (int i = 0; i < group(2).inUse; i++) presets[i]->pitch = readInt(xml, "preset[" + ofToString(i) + "]");
  for (int i = 0; i < group(3).inUse; i++) blends[i]->pitch = readInt(xml, "blend[" + ofToString(i) + "]");
  others[0]->pitch = readInt(xml, "previousTrack[0]");
  others[1]->pitch = readInt(xml, "nextTrack[0]");
  others[2]->pitch = readInt(xml, "toggleActiveLayer[0]");
  checkForConflicts();
}

void c_options::saveXML() {
  ofFile file(kSettingsPath, ofFile::WriteOnly);
  file << kDeclaration << "<all>\n";
  writeElement(file, "topbar", 0);
  writeElement(file, "fps", displayFramerate);
  writeElement(file, "framerate", framerate);
  writeElement(file, "ui", displayUI);
  writeElement(file, "maxTracks", app->maxTracks);
  file << "</all>\n";
  reportSave(file, kSettingsPath);
}

void c_options::saveMidiXML() {
  ofFile file(kMidiPath, ofFile::WriteOnly);
  file << kDeclaration << "<all>\n";
  writeElement(file, "channelIndex", midiChannel);
  for (int i = 0; i < kTrackRows; i++) writeElement(file, "track", tracks[i]->pitch);
  for (int i = 0; i < kEffectRows; i++) writeElement(file, "effect", effects[i]->pitch);
  for (int i = 0; i < group(2).inUse; i++) writeElement(file, "preset", presets[i]->pitch);
  for (int i = 0; i < group(3).inUse; i++) writeElement(file, "blend", blends[i]->pitch);
  writeElement(file, "previousTrack", others[0]->pitch);
  writeElement(file, "nextTrack", others[1]->pitch);
  writeElement(file, "toggleActiveLayer", others[2]->pitch);
  file << "</all>\n";
  reportSave(file, kMidiPath);
}

void c_options::exit() {
  saveXML();
  saveMidiXML();
}

void c_options::showCheckBoxes() {
  btnDisplayFramerate->updateTextureClipping(checkBoxCell(displayFramerate));
  btnDisplayUI->updateTextureClipping(checkBoxCell(displayUI));
}

// ---- Screen ----

void c_options::draw(const ofImage& texture) {
  ofPushMatrix();
  ofTranslate((ofGetWindowWidth() - panelWidth) / 2, (ofGetWindowHeight() - panelHeight) / 2);
  ofSetHexColor(app->colorPanel);
  ofDrawRectangle(0, 0, panelWidth, panelHeight);
  drawLeftColumn(texture);
  drawRightColumn(texture);
  ofPopMatrix();
  if (waitingForInput) drawWaitingForInput(texture);
}

void c_options::drawLeftColumn(const ofImage&) {
  app->ttf->texte("general settings", 10, -14, app->colorPink, 0);
  ofSetHexColor(0xFFFFFF);
  btnDisplayFramerate->draw();
  btn25fps->draw();
  btn30fps->draw();
  btnDisplayUI->draw();
}

void c_options::drawRightColumn(const ofImage&) {
  ofTranslate(kRightColumnX, 0);
  app->ttf->texte("midi settings", 10, -14, app->colorPink, 0);
  ofSetHexColor(0xFFFFFF);
  if (nbMidiPorts == 0) {
    app->ttf->texte("No midi controller detected", 10, 20, app->colorWhite, 0);
    return;
  }

  // The count comes from update, before the frame; a port gone since then is shown
  // without a name rather than read past the end of this newer list.
  const std::vector<std::string> names = ofxMidiIn::getPortList();
  const int shown = std::min(nbMidiPorts, 2);
  for (int i = 0; i < shown; i++) {
    labelScratch = "midi channel ";
    appendInt(labelScratch, i);
    labelScratch += " : ";
    if (i < static_cast<int>(names.size())) labelScratch += names[i];
    setLabelIfChanged(btnMidiChannel[i], labelScratch);
    btnMidiChannel[i]->draw();
  }

  for (int g = 0; g < 5; g++) {
    const GroupLook& look = kGroupLooks[g];
    app->ttf->texte(look.title, look.x, 100, app->colorWhite, 0);
    const Group in = group(g);
    for (int i = 0; i < in.inUse; i++) {
      c_midiInput* row = in.rows[i];
      if (look.name != nullptr) {
        labelScratch = look.name;
        appendInt(labelScratch, i + 1);
      } else {
        labelScratch = look.names[i];
      }
      if (row->pitch != 0) {
        labelScratch += look.noteSeparator;
        appendInt(labelScratch, row->pitch);
      }
      setLabelIfChanged(row->button, labelScratch);
      row->draw();
    }
  }
}

void c_options::drawWaitingForInput(const ofImage&) {
  const int w = app->uiWidth, h = app->uiHeight;
  ofEnableAlphaBlending();
  ofSetColor(0, 0, 0, 150);
  ofDrawRectangle(0, 0, w, h);
  ofDisableAlphaBlending();

  const int x0 = (w - 250) / 2, y0 = (h - 80) / 2;
  ofSetHexColor(app->colorWhite);
  ofDrawRectangle(x0 - 10, y0 - 50, 270, 100);
  ofSetHexColor(0x000000);
  ofDrawRectangle(x0, y0 - 40, 250, 80);
  ofSetHexColor(0xFFFFFF);
  app->ttf->s("Press a button on your midi controller", x0 + 10, y0 - 20, 0);
  app->ttf->s("> or press escape to cancel", x0 + 10, y0 + 18, 0);
  app->ttf->s("> or press the space bar to clear the input", x0 + 10, y0 + 30, 0);
}

// ---- Input ----

void c_options::keyPressed(int key) {
  if (key == OF_KEY_ESC) {
    if (waitingForInput) {
      endLearn();
    } else {
      app->nextState = STATE_HOME;
    }
    return;
  }
  if (key == ' ') {
    if (waitingForInput) {
      waitingForInput = false;
      clearPitch();
    } else {
      app->nextState = STATE_HOME;
    }
    return;
  }
  // While a learn runs, only Escape and Space act: clicks on the overlay do nothing.
  if (!waitingForInput) hitTest();
}

// Every test runs: the controls do not overlap, so one point reaches one at most.
void c_options::hitTest() {
  const ofVec3f left(mouseX, mouseY, 0);
  const ofVec3f right(mouseX - kRightColumnX, mouseY, 0);

  if (btnDisplayFramerate->isMouseOver(left)) {
    displayFramerate = 1 - displayFramerate;
    btnDisplayFramerate->updateTextureClipping(checkBoxCell(displayFramerate));
  }
  if (btn25fps->isMouseOver(left)) setFramerate(25);
  if (btn30fps->isMouseOver(left)) setFramerate(30);
  if (btnDisplayUI->isMouseOver(left)) {
    displayUI = 1 - displayUI;
    btnDisplayUI->updateTextureClipping(checkBoxCell(displayUI));
  }
  for (int i = 0; i < std::min(nbMidiPorts, 2); i++) {
    if (btnMidiChannel[i]->isMouseOver(right)) setMidiChannel(i);
  }
  // Without a port the rows are not drawn, and a row that cannot be seen starts no learn.
  if (nbMidiPorts == 0) return;
  c_midiInput* rows[kRowsMade];
  const int n = rowsInUse(rows);
  for (int i = 0; i < n; i++) {
    if (rows[i]->button->isMouseOver(right)) startLearn(rows[i]);
  }
}

void c_options::storePointer(int x, int y) {
  mouseX = x - (ofGetWindowWidth() - panelWidth) / 2;
  mouseY = y - (ofGetWindowHeight() - panelHeight) / 2;
}

void c_options::mousePressed(int x, int y) {
  storePointer(x, y);
  keyPressed(0);
}

void c_options::mouseMoved(int x, int y) { storePointer(x, y); }

void c_options::mouseReleased(int x, int y) {
  storePointer(x, y);
  keyPressed(0);
}

void c_options::mouseDragged(int x, int y) {
  storePointer(x, y);
  keyPressed(0);
}

bool c_options::isMouseXYIn(int x, int y, int w, int h) {
  return x <= mouseX && mouseX <= x + w && y <= mouseY && mouseY <= y + h;
}
