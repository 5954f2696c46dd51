#pragma once
// The live mix screen: the clips of one playlist on two layers, each layer's frame run
// through the pixel effects switched on for it, the layers combined by a blend mode,
// the overlay that shows the mix state and the playlist chooser.
//
// Threads: everything here runs on the main thread, newMidiMessage included. The MIDI
// kit calls ofApp::newMidiMessage on its input thread, which only hands a copy to the
// main thread; the main thread passes the messages here among the key and mouse events,
// in arrival order (see ofApp.cpp). So a message never acts during startMix, stopMix,
// draw or keyPressed, and startMix opens the MIDI port with no lock held.
#include <vector>
#include "effects.h"
#include "ofMain.h"
#include "ofxMidi.h"

class ofApp;
class c_movie;

// Blend modes, the values of blendMode.
#define BLEND_SINGLE 1
#define BLEND_HALF 2
#define BLEND_ADD 3
#define BLEND_SUBTRACT 4
#define BLEND_MULTIPLY 5
#define BLEND_SCREEN 6
#define BLEND_SPLIT 7

struct s_layer {
  int trackIndex;  // the clip shown, an index into the clip table
};

struct s_effect {
  int currentPreset;
  int isOn;
  int presetCount;
  int offset;  // the scroll position, kept from frame to frame
};

class c_mix {
public:
  explicit c_mix(ofApp* app);
  ~c_mix();
  c_mix(const c_mix&) = delete;
  c_mix& operator=(const c_mix&) = delete;

  // Starts a mix of the playlist selectedFamille: one clip per entry (at most maxTracks),
  // opened at the next update, clip 0 on both layers.
  void startMix();
  // Closes and releases every clip of the running mix.
  void stopMix();
  void update();
  void draw();
  void renderLayer(int layer);
  // 1 to 7; other values are ignored.
  void setBlendMode(int mode);

  void effectInvert(unsigned char* pixels, int layer);
  void effectGrayscale(unsigned char* pixels, int layer);
  void effectGlitch(unsigned char* pixels, int layer);
  void effectMirror(unsigned char* pixels, int layer);
  void effectSCroll(unsigned char* pixels, int layer);
  void effectThreshold(unsigned char* pixels, int layer);

  void keyPressed(int key);
  void newMidiMessage(ofxMidiMessage& message);

  // The overlay's static part, rendered once per mix start into uiFbo.
  void drawUIFbo();
  // Every frame: the chooser, or the overlay over the mix.
  void drawUI();
  void drawUIPLaylist();

  ofApp* app;
  bool isRunning;
  int selectedFamille;
  int nbMixTracks;
  int nbPrepared;
  int activeLayer;
  s_layer layers[2];
  s_effect layerEffects[2][EFFECT_COUNT];
  int clipCellWidth;
  ofTexture layerTextures[2];
  int blendMode;
  int isMixing;
  int showUI;
  int bytesPerPixel;
  int glFormat;
  int selectedEffect;
  ofFbo uiFbo;

private:
  c_movie* layerMovie(int layer) const;
  // Shows clip c on the active layer, restarted; pauses the clips on neither layer.
  void switchClip(int clip);
  int previousClip(int clip) const;
  int nextClip(int clip) const;
  void uploadLayer(int layer, const unsigned char* pixels, int width, int height, int format);

  // The copies of a frame that glitch and scroll work from, kept between frames.
  std::vector<unsigned char> effectScratch;
  // The MIDI input's count of ports reopened, as last reported.
  unsigned midiReopens = 0;
};
