#pragma once
// One MIDI message as received.
#include <vector>

// Status values: channel messages without their channel bits; system messages as sent.
enum MidiStatus {
  MIDI_UNKNOWN = 0x00,
  MIDI_NOTE_OFF = 0x80,
  MIDI_NOTE_ON = 0x90,
  MIDI_POLY_AFTERTOUCH = 0xA0,
  MIDI_CONTROL_CHANGE = 0xB0,
  MIDI_PROGRAM_CHANGE = 0xC0,
  MIDI_AFTERTOUCH = 0xD0,
  MIDI_PITCH_BEND = 0xE0,
  MIDI_SYSEX = 0xF0,
  MIDI_TIME_CODE = 0xF1,
  MIDI_SONG_POS_POINTER = 0xF2,
  MIDI_SONG_SELECT = 0xF3,
  MIDI_TUNE_REQUEST = 0xF6,
  MIDI_SYSEX_END = 0xF7,
  MIDI_TIME_CLOCK = 0xF8,
  MIDI_START = 0xFA,
  MIDI_CONTINUE = 0xFB,
  MIDI_STOP = 0xFC,
  MIDI_ACTIVE_SENSING = 0xFE,
  MIDI_SYSTEM_RESET = 0xFF
};

class ofxMidiMessage {
public:
  ofxMidiMessage() = default;
  // Parses raw bytes as received from a port.
  explicit ofxMidiMessage(const std::vector<unsigned char>& rawBytes);

  int status = MIDI_UNKNOWN;
  int channel = 0;      // 1..16 for channel messages, 0 otherwise
  int pitch = 0;        // note on, note off, poly aftertouch only
  int velocity = 0;     // note on, note off
  int control = 0;      // control change
  int value = 0;        // control change, program change, aftertouch, pitch bend
  double deltatime = 0; // seconds since the previous message
  int portNum = -1;
  std::vector<unsigned char> bytes;
};
