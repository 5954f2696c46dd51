/*
 * Draws a fixed key-help page in a 640 by 480 area centred in the window and sends the program
 * home on escape. The page is a table of lines, each with its own y offset. initHelp must run
 * before draw or keyPressed, since both go through the stored app pointer.
 */
#include "help.h"
#include "ofApp.h"
#include "ttf.h"

namespace {
// One line of the page: y is in pixels from the page top. A heading draws its key alone in a
// filled box.
struct HelpLine {
  int y;
  bool heading;
  const char* key;
  const char* meaning;  // null for a line without one
};

const HelpLine kPage[] = {
    {0, true, "GENERIC KEYS", nullptr},
    {26, false, "return", "OK"},
    {52, false, "escape", "CANCEL / GO BACK"},
    {104, true, "MIX KEYS", nullptr},
    {130, false, "TAB", "Toggle user interface visibility"},
    {156, false, "left / right", "Change track"},
    {182, false, "up / down", "Toggle active layer"},
    {208, false, "1 2 3 4 5 6", "Toggle blend filters"},
    {234, false, "q w e r t y", "Select an effect"},
    {260, false, "BACKSPACE", "Toggle selected effects"},
    {286, false, "u i o p", "Change selected effect preset ( while holding an effect key )"},
    {338, true, "PLAYLISTS EDITION KEYS", nullptr},
    {364, false, "Drag & drop video files from the file explorer to a playlist", nullptr},
    {416, true, "MORE INFOS", nullptr},
    {442, false, "Clips go in the videos folder of the data folder, as mp4 or h264 at 640x360 or 1280x720.", nullptr},
    {468, false, "Playlists, settings and the midi mapping are kept in the userdata folder.", nullptr},
};
}  // namespace

void c_help::initHelp(ofApp* owner) {
  ofLogNotice() << "initHelp";
  app = owner;
}

void c_help::draw() {
  ofScopedMatrix matrix;
  // Centres the 640 by 480 page: in a 1280 by 720 window it starts at (320, 120). The backing
  // rectangle reaches 10 pixels past each side.
  ofTranslate((ofGetWindowWidth() - 640) / 2, (ofGetWindowHeight() - 480) / 2);
  ofSetHexColor(app->colorPanel);
  ofDrawRectangle(-10, -10, 660, 500);
  ofSetHexColor(0xFFFFFF);
  for (const HelpLine& line : kPage) {
    if (line.heading) {
      app->ttf->texteFilled(line.key, 0, line.y, app->colorPink, 0, 0x000000);
    } else {
      app->ttf->texte(line.key, 0, line.y, app->colorWhite, 0);
      if (line.meaning) app->ttf->texte(line.meaning, 90, line.y, app->colorWhite, 0);
    }
  }
}

void c_help::keyPressed(int key) {
  if (key == OF_KEY_ESC) app->nextState = STATE_HOME;
}
