#pragma once
#include <memory>
#include <string>
#include <vector>
#include "everySecond.h"
#include "ofMain.h"
#include "ofxMidi.h"

class ofApp;
class c_button;
class c_midiInput;

// The settings screen and the MIDI mapping: frame-rate display, frame rate, interface
// while mixing, the MIDI input port, and 34 mapping rows in five groups, each of which
// can learn one MIDI note. Kept in userdata/settings.xml and userdata/midi.xml.
//
// Threads: everything here runs on the main thread, newMidiMessage included. The MIDI
// kit calls ofApp::newMidiMessage on its input thread, which only hands a copy to the
// main thread; after each frame's draw the main thread passes the messages here among
// the key and mouse events, in arrival order (see ofApp.cpp). So a learn's start,
// Escape, Space and the arrival of the note that ends it never interleave, and no lock
// is held while setMidiChannel opens a port (closing the old one waits for the kit's
// input thread).
class c_options {
public:
  // Rows made in each group; the first nbTracks, nbEffects... of them are in use.
  static constexpr int kTrackRows = 10;
  static constexpr int kEffectRows = 10;
  static constexpr int kPresetRows = 4;
  static constexpr int kBlendRows = 7;
  static constexpr int kOtherRows = 3;
  // Radios for the first input ports.
  static constexpr int kPortRadios = 2;
  static constexpr int kRowsMade = kTrackRows + kEffectRows + kPresetRows + kBlendRows + kOtherRows;
  // The five groups of mapping rows, in the order of the screen's columns, the learn,
  // the conflict marking and the mapping file.
  enum RowGroup { kTracks, kEffects, kPresets, kBlends, kOthers, kGroupCount };

  c_options();
  // Releases the rows and the buttons initOptions made.
  ~c_options();
  c_options(const c_options&) = delete;
  c_options& operator=(const c_options&) = delete;

  // Builds the buttons and the rows and opens MIDI input port 0 at 25 fps.
  void initOptions(ofApp* app, ofImage texture);
  // Stores and applies the frame rate; 25 and 30 show on their radios.
  void setFramerate(int rate);
  // Chooses the input port (the last one when the index is past the ports present,
  // with a warning line), shows it on the port radios and opens it.
  void setMidiChannel(int index);
  // Refreshes the port count; every frame while the screen is shown.
  void update();

  // A message ends a running learn: the waiting row takes its note number (0 for a
  // message without one).
  void newMidiMessage(ofxMidiMessage& message);
  // Every waiting row loses its note and stops waiting.
  void clearPitch();
  // Marks each row in use whose non-zero note another row in use also holds.
  void checkForConflicts();

  void lireXML();      // userdata/settings.xml
  void lireMidiXML();  // userdata/midi.xml
  void saveXML();
  void saveMidiXML();
  // Leaving the screen: both files, the settings first.
  void exit();

  void draw(const ofImage& texture);
  void drawLeftColumn(const ofImage& texture);
  void drawRightColumn(const ofImage& texture);
  void drawWaitingForInput(const ofImage& texture);
  // Escape and Space; any other key (0 for a press) hit-tests at the stored pointer.
  void keyPressed(int key);
  // The pointer is stored relative to the panel.
  void mousePressed(int x, int y);
  void mouseMoved(int x, int y);
  void mouseReleased(int x, int y);
  void mouseDragged(int x, int y);
  // Whether the stored pointer lies in [x, x + w] x [y, y + h].
  bool isMouseXYIn(int x, int y, int w, int h);

  ofApp* app = nullptr;
  ofImage uiTexture;
  // Panel-relative pointer; far outside every control until the first mouse event.
  int mouseY = -100000;
  int mouseX = -100000;
  int panelHeight = 0;
  int panelWidth = 0;
  std::unique_ptr<c_button> btnDisplayFramerate;
  std::unique_ptr<c_button> btnDisplayUI;
  std::unique_ptr<c_button> btn25fps;
  std::unique_ptr<c_button> btn30fps;
  int displayFramerate = 0;
  int framerate = 0;
  int displayUI = 0;
  int nbTracks = 0;
  int nbEffects = 0;
  int nbPresets = 0;
  int nbBlends = 0;
  int nbOthers = 0;
  ofxMidiMessage lastMidiMessage;
  bool waitingForInput = false;
  // An index in the kit's port list (the file's channelIndex), not a MIDI channel.
  int midiChannel = 0;
  // The input ports as of the last listing (at most a second old while the screen
  // shows), and their count.
  std::vector<std::string> midiPortNames;
  int nbMidiPorts = 0;
  std::unique_ptr<c_button> btnMidiChannel[kPortRadios];
  c_midiInput* tracks[kTrackRows] = {};
  c_midiInput* effects[kEffectRows] = {};
  c_midiInput* presets[kPresetRows] = {};
  c_midiInput* blends[kBlendRows] = {};
  c_midiInput* others[kOtherRows] = {};

private:
  // The file could be neither read nor renamed aside at start-up: saves leave it alone.
  bool keepSettingsFile = false;
  bool keepMidiFile = false;
  c_everySecond portListing;
  void listMidiPorts();

  // A group's rows: how many were made and how many of them are in use.
  struct Group {
    c_midiInput* const* rows;
    int made;
    int inUse;
  };
  Group group(RowGroup g) const;
  // The rows in use, group by group (track, effect, preset, blend, other) and by index:
  // the order of the learn, the clearing and the conflict marking. Returns their count.
  int rowsInUse(c_midiInput* rows[kRowsMade]);
  void storePointer(int x, int y);
  void hitTest();
  void startLearn(c_midiInput* row);
  void endLearn();
  void showCheckBoxes();
};
