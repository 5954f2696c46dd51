#pragma once
#include <memory>

class c_button;

// One row of the MIDI mapping: the note that triggers one action of the mix.
class c_midiInput {
public:
  c_midiInput();
  ~c_midiInput();
  // The row's button, in the conflict colour when another row in use holds its note.
  void draw();

  int pitch;         // learned note number; 0: no note
  bool waiting;      // receives the note that ends the learn under way
  bool conflict;     // another row in use holds the same non-zero note
  std::unique_ptr<c_button> button;  // set by the settings object right after the row is made
};
