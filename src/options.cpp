#include "options.h"
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <iostream>
#include "button.h"
#include "midiInput.h"
#include "ofApp.h"
#include "playlist.h"
#include "ttf.h"
#include "userFiles.h"

namespace {

const char* const kSettingsPath = "userdata/settings.xml";
const char* const kMidiPath = "userdata/midi.xml";
const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n";

// Layout, in panel coordinates (the panel is centred in the window).
constexpr int kRightColumnX = 400;       // the MIDI column; the general settings sit at 0
constexpr int kHeadingX = 10, kHeadingY = -14;  // a column's heading, above the panel
constexpr int kSectionTitleY = 100;      // a group's title, above its rows
constexpr int kFirstRowY = 120;          // then one row every kRowStep
constexpr int kRowStep = 30;
constexpr int kRowWidth = 124, kWideRowWidth = 146, kRowHeight = 24;
constexpr int kRowLabelInset = 8, kRowLabelY = 16;  // a row's label, inside it
constexpr int kSprite = 24;              // check boxes and radios: 24 x 24 cells of the atlas
constexpr int kPortRadioX = 10, kFirstPortRadioY = 10, kPortRadioStep = 30;
// The learn overlay, in window coordinates: the shade over the whole window, then the
// box centred on it.
constexpr int kLearnShadeAlpha = 150;
constexpr int kLearnBoxWidth = 250, kLearnBoxHeight = 80, kLearnFrame = 10, kLearnTextInset = 10;

// Sprite atlas cells.
const ofVec3f kRadioOff(72, 48, 0);
const ofVec3f kRadioOn(96, 48, 0);
// ((value + 1) x 24, 48): 48 for on, 24 for off; any int a file gives stays defined.
ofVec3f checkBoxCell(int value) { return ofVec3f(kSprite * (static_cast<float>(value) + 1), 48, 0); }
// 1 - value, kept in the int range for values no check box shows.
int toggled(int value) { return static_cast<int>(std::clamp<long long>(1LL - value, INT_MIN, INT_MAX)); }

// Everything that tells one group of rows from another: where and how its rows are
// drawn, and how the mapping file holds them.
struct GroupLook {
  int x;                  // column
  const char* title;
  const char* name;       // row label: name + row number; null: names[i] alone
  const char* names[c_options::kOtherRows];
  const char* noteSeparator;  // between the label and the note, when there is one
  // File: tag repeated once a row ("track[i]"), or, when null, a tag of its own for
  // each row ("previousTrack[0]"...).
  const char* tag;
  const char* tags[c_options::kOtherRows];
  // The file holds every row made (track, effect, other) or only those in use.
  bool fileHoldsRowsMade;
};
const GroupLook kGroupLooks[c_options::kGroupCount] = {
    {10, "play track", "track ", {}, " > button ", "track", {}, true},
    {160, "toggle effect", "effect ", {}, " > button ", "effect", {}, true},
    {310, "select effect preset", "preset ", {}, " > button ", "preset", {}, false},
    {460, "select blend mode", "blend mode ", {}, " > b ", "blend", {}, false},
    {610, "other", nullptr, {"previous track", "next track", "toggle active layer"}, " > b ", nullptr,
     {"previousTrack", "nextTrack", "toggleActiveLayer"}, true},
};

c_options::RowGroup groupAt(int g) { return static_cast<c_options::RowGroup>(g); }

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

std::unique_ptr<c_button> newSpriteButton(ofApp* app, int x, int y, const ofImage& texture, ofVec3f cell) {
  auto button = std::make_unique<c_button>(app, ofRectangle(x, y, kSprite, kSprite));
  button->setTexture(texture, cell);
  return button;
}

}  // namespace

c_options::c_options() = default;

c_options::~c_options() {
  for (int g = 0; g < kGroupCount; g++) {
    const Group rows = group(groupAt(g));
    for (int i = 0; i < rows.made; i++) delete rows.rows[i];
  }
}

void c_options::initOptions(ofApp* owner, ofImage texture) {
  app = owner;
  uiTexture = texture;

  panelHeight = kPanelHeight;
  panelWidth = kPanelWidth;
  displayFramerate = 0;
  displayUI = 1;
  framerate = 25;

  btn25fps = newSpriteButton(app, 10, 10, uiTexture, kRadioOn);
  btn25fps->setLabel("25 fps");
  btn30fps = newSpriteButton(app, 90, 10, uiTexture, kRadioOff);
  btn30fps->setLabel("30 fps");
  btnDisplayFramerate = newSpriteButton(app, 10, 40, uiTexture, checkBoxCell(displayFramerate));
  btnDisplayFramerate->setLabel("display framerate");
  btnDisplayUI = newSpriteButton(app, 10, 70, uiTexture, checkBoxCell(displayUI));
  btnDisplayUI->setLabel("display user interface while mixing");

  midiChannel = 0;
  waitingForInput = false;
  listMidiPorts();

  // The port radios are sprites as well; setMidiChannel picks their cells.
  for (int i = 0; i < kPortRadios; i++) {
    btnMidiChannel[i] = newSpriteButton(app, kPortRadioX, kFirstPortRadioY + kPortRadioStep * i, uiTexture, kRadioOff);
  }

  nbTracks = kTrackRows;
  nbEffects = 6;
  nbPresets = kPresetRows;
  nbBlends = kBlendRows;
  nbOthers = kOtherRows;

  c_midiInput** const made[kGroupCount] = {tracks, effects, presets, blends, others};
  for (int g = 0; g < kGroupCount; g++) {
    for (int i = 0; i < group(groupAt(g)).made; i++) {
      // The last row's label ("toggle active layer" and its note) is the longest.
      const int width = g == kOthers && i == 2 ? kWideRowWidth : kRowWidth;
      c_midiInput* row = new c_midiInput();
      made[g][i] = row;
      row->button =
          std::make_unique<c_button>(app, ofRectangle(kGroupLooks[g].x, kFirstRowY + kRowStep * i, width, kRowHeight));
      row->button->setLabelOffet(ofVec3f(kRowLabelInset - width, kRowLabelY, 0));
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

void c_options::update() {
  if (portListing.due()) listMidiPorts();
}

void c_options::listMidiPorts() {
  midiPortNames = ofxMidiIn::getPortList();
  nbMidiPorts = static_cast<int>(midiPortNames.size());
}

// ---- MIDI learn ----

c_options::Group c_options::group(RowGroup g) const {
  switch (g) {
    case kTracks: return {tracks, kTrackRows, std::clamp(nbTracks, 0, kTrackRows)};
    case kEffects: return {effects, kEffectRows, std::clamp(nbEffects, 0, kEffectRows)};
    case kPresets: return {presets, kPresetRows, std::clamp(nbPresets, 0, kPresetRows)};
    case kBlends: return {blends, kBlendRows, std::clamp(nbBlends, 0, kBlendRows)};
    default: return {others, kOtherRows, std::clamp(nbOthers, 0, kOtherRows)};
  }
}

int c_options::rowsInUse(c_midiInput* rows[kRowsMade]) {
  int count = 0;
  for (int g = 0; g < kGroupCount; g++) {
    const Group in = group(groupAt(g));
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
  keepSettingsFile = loadDocument(kSettingsPath, kSettingsMaxBytes, xml) == FileRead::LeftInPlace;
  if (xml.getNumChildren("fps") > 0) displayFramerate = readInt(xml, "fps[0]");
  if (xml.getNumChildren("framerate") > 0) setFramerate(readInt(xml, "framerate[0]"));
  if (xml.getNumChildren("ui") > 0) displayUI = readInt(xml, "ui[0]");
  // The playlists are read next and keep at most maxTracks clips each: a file without
  // the limit must not empty them.
  if (xml.getNumChildren("maxTracks") > 0) {
    app->maxTracks = std::clamp(readInt(xml, "maxTracks[0]"), 0, kMaxPlaylistTracks);
  } else {
    app->maxTracks = kMaxPlaylistTracks;  // the limit when the file gives none
  }
  ofLogNotice() << "MAX_TRACKS: " << app->maxTracks;
  showCheckBoxes();
}

void c_options::lireMidiXML() {
  if (!ofFile::doesFileExist(kMidiPath)) return;
  ofXml xml;
  keepMidiFile = loadDocument(kMidiPath, kSettingsMaxBytes, xml) == FileRead::LeftInPlace;
  setMidiChannel(readInt(xml, "channelIndex[0]"));
  for (int g = 0; g < kGroupCount; g++) {
    const GroupLook& look = kGroupLooks[g];
    const Group in = group(groupAt(g));
    for (int i = 0; i < (look.fileHoldsRowsMade ? in.made : in.inUse); i++) {
      const std::string path = look.tag != nullptr ? std::string(look.tag) + "[" + ofToString(i) + "]"
                                                   : std::string(look.tags[i]) + "[0]";
      in.rows[i]->pitch = readInt(xml, path);
    }
  }
  checkForConflicts();
}

void c_options::saveXML() {
  if (keepSettingsFile) return;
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
  if (keepMidiFile) return;
  ofFile file(kMidiPath, ofFile::WriteOnly);
  file << kDeclaration << "<all>\n";
  writeElement(file, "channelIndex", midiChannel);
  for (int g = 0; g < kGroupCount; g++) {
    const GroupLook& look = kGroupLooks[g];
    const Group in = group(groupAt(g));
    for (int i = 0; i < (look.fileHoldsRowsMade ? in.made : in.inUse); i++) {
      writeElement(file, look.tag != nullptr ? look.tag : look.tags[i], in.rows[i]->pitch);
    }
  }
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
  {
    ofScopedMatrix matrix;
    ofTranslate((ofGetWindowWidth() - panelWidth) / 2, (ofGetWindowHeight() - panelHeight) / 2);
    ofSetHexColor(app->colorPanel);
    ofDrawRectangle(0, 0, panelWidth, panelHeight);
    drawLeftColumn(texture);
    drawRightColumn(texture);
  }
  if (waitingForInput) drawWaitingForInput(texture);
}

void c_options::drawLeftColumn(const ofImage&) {
  app->ttf->texte("general settings", kHeadingX, kHeadingY, app->colorPink, 0);
  ofSetHexColor(0xFFFFFF);
  btnDisplayFramerate->draw();
  btn25fps->draw();
  btn30fps->draw();
  btnDisplayUI->draw();
}

void c_options::drawRightColumn(const ofImage&) {
  ofTranslate(kRightColumnX, 0);
  app->ttf->texte("midi settings", kHeadingX, kHeadingY, app->colorPink, 0);
  ofSetHexColor(0xFFFFFF);
  if (nbMidiPorts == 0) {
    app->ttf->texte("No midi controller detected", 10, 20, app->colorWhite, 0);
    return;
  }

  const int shown = std::min(nbMidiPorts, kPortRadios);
  for (int i = 0; i < shown; i++) {
    labelScratch = "midi channel ";
    appendInt(labelScratch, i);
    labelScratch += " : ";
    if (i < static_cast<int>(midiPortNames.size())) labelScratch += midiPortNames[i];
    setLabelIfChanged(btnMidiChannel[i].get(), labelScratch);
    btnMidiChannel[i]->draw();
  }

  for (int g = 0; g < kGroupCount; g++) {
    const GroupLook& look = kGroupLooks[g];
    app->ttf->texte(look.title, look.x, kSectionTitleY, app->colorWhite, 0);
    const Group in = group(groupAt(g));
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
      setLabelIfChanged(row->button.get(), labelScratch);
      row->draw();
    }
  }
}

void c_options::drawWaitingForInput(const ofImage&) {
  const int w = app->uiWidth, h = app->uiHeight;
  {
    ofScopedBlendMode blend(OF_BLENDMODE_ALPHA);
    ofScopedColor shade(0, 0, 0, kLearnShadeAlpha);
    ofDrawRectangle(0, 0, w, h);
  }

  // A black box in a white frame; its top is half its height above the centring's y.
  const int x0 = (w - kLearnBoxWidth) / 2, y0 = (h - kLearnBoxHeight) / 2;
  const int top = y0 - kLearnBoxHeight / 2;
  ofSetHexColor(app->colorWhite);
  ofDrawRectangle(x0 - kLearnFrame, top - kLearnFrame, kLearnBoxWidth + 2 * kLearnFrame,
                  kLearnBoxHeight + 2 * kLearnFrame);
  ofSetHexColor(0x000000);
  ofDrawRectangle(x0, top, kLearnBoxWidth, kLearnBoxHeight);
  ofSetHexColor(0xFFFFFF);
  const int textX = x0 + kLearnTextInset;
  app->ttf->s("Press a button on your midi controller", textX, y0 - 20, 0);
  app->ttf->s("> or press escape to cancel", textX, y0 + 18, 0);
  app->ttf->s("> or press the space bar to clear the input", textX, y0 + 30, 0);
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
    displayFramerate = toggled(displayFramerate);
    btnDisplayFramerate->updateTextureClipping(checkBoxCell(displayFramerate));
  }
  if (btn25fps->isMouseOver(left)) setFramerate(25);
  if (btn30fps->isMouseOver(left)) setFramerate(30);
  if (btnDisplayUI->isMouseOver(left)) {
    displayUI = toggled(displayUI);
    btnDisplayUI->updateTextureClipping(checkBoxCell(displayUI));
  }
  for (int i = 0; i < std::min(nbMidiPorts, kPortRadios); i++) {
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
