#pragma once
// What a player is set up with, passed by value to ofxOMXPlayer::setup.
#include <string>

struct ofxOMXPlayerSettings {
  // The clip file, relative to the data folder unless absolute.
  std::string videoPath;
  // At its last frame the clip starts again from its first; off, it holds its last frame.
  bool loopingEnabled = true;
  // Accepted for the callers' sake and without effect here: the kit always hands frames
  // out as pixels and makes no texture (the program uploads the pixels to its own), and
  // it never decodes or plays audio, whatever these say.
  bool textureMode = true;
  bool audioEnabled = false;
  bool audioToHdmi = false;
};
