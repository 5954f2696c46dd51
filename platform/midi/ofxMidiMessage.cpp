#include "ofxMidiMessage.h"
#include <cstddef>

namespace {

// The data byte at `index`, or 0 when the message is shorter (a truncated message
// reads its missing bytes as 0 instead of past the end).
int dataByte(const std::vector<unsigned char>& bytes, std::size_t index) {
  return index < bytes.size() ? bytes[index] : 0;
}

}  // namespace

ofxMidiMessage::ofxMidiMessage(const std::vector<unsigned char>& rawBytes) : bytes(rawBytes) {
  if (bytes.empty()) return;
  const int first = bytes[0];
  if (first < 0x80) return;  // a data byte first: no status, nothing to read
  if (first >= 0xF0) {       // system messages carry no channel
    status = first;
    return;
  }

  status = first & 0xF0;
  channel = (first & 0x0F) + 1;
  switch (status) {
    case MIDI_NOTE_ON:
    case MIDI_NOTE_OFF:
      pitch = dataByte(bytes, 1);
      velocity = dataByte(bytes, 2);
      break;
    case MIDI_POLY_AFTERTOUCH:
      pitch = dataByte(bytes, 1);
      value = dataByte(bytes, 2);
      break;
    case MIDI_CONTROL_CHANGE:
      control = dataByte(bytes, 1);
      value = dataByte(bytes, 2);
      break;
    case MIDI_PROGRAM_CHANGE:
    case MIDI_AFTERTOUCH:
      value = dataByte(bytes, 1);
      break;
    case MIDI_PITCH_BEND:
      value = dataByte(bytes, 1) | (dataByte(bytes, 2) << 7);
      break;
  }
}
