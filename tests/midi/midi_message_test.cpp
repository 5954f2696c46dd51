#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "ofxMidiMessage.h"

namespace {

struct ParseCase {
  std::string name;
  std::vector<unsigned char> bytes;
  int status, channel, pitch, velocity, control, value;
};

// Channel messages lose their channel bits and number channels 1..16; only notes and
// polyphonic aftertouch carry a pitch; system messages keep their byte and have no
// channel; bytes missing from a short message read as 0.
const std::vector<ParseCase> kCases = {
    {"note on, channel 1", {0x90, 60, 100}, MIDI_NOTE_ON, 1, 60, 100, 0, 0},
    {"note on, channel 16", {0x9F, 127, 1}, MIDI_NOTE_ON, 16, 127, 1, 0, 0},
    {"note on, velocity 0 stays a note on", {0x93, 36, 0}, MIDI_NOTE_ON, 4, 36, 0, 0, 0},
    {"note off", {0x8A, 48, 64}, MIDI_NOTE_OFF, 11, 48, 64, 0, 0},
    {"poly aftertouch", {0xA2, 64, 90}, MIDI_POLY_AFTERTOUCH, 3, 64, 0, 0, 90},
    {"control change has no pitch", {0xB0, 7, 100}, MIDI_CONTROL_CHANGE, 1, 0, 0, 7, 100},
    {"program change", {0xC5, 12}, MIDI_PROGRAM_CHANGE, 6, 0, 0, 0, 12},
    {"channel aftertouch", {0xD1, 77}, MIDI_AFTERTOUCH, 2, 0, 0, 0, 77},
    {"pitch bend, centre", {0xE0, 0x00, 0x40}, MIDI_PITCH_BEND, 1, 0, 0, 0, 8192},
    {"pitch bend, lsb first", {0xE7, 0x01, 0x00}, MIDI_PITCH_BEND, 8, 0, 0, 0, 1},
    {"pitch bend, top", {0xE4, 0x7F, 0x7F}, MIDI_PITCH_BEND, 5, 0, 0, 0, 16383},
    {"timing clock", {0xF8}, MIDI_TIME_CLOCK, 0, 0, 0, 0, 0},
    {"active sensing", {0xFE}, MIDI_ACTIVE_SENSING, 0, 0, 0, 0, 0},
    {"start", {0xFA}, MIDI_START, 0, 0, 0, 0, 0},
    {"system reset", {0xFF}, MIDI_SYSTEM_RESET, 0, 0, 0, 0, 0},
    {"song position pointer", {0xF2, 0x10, 0x20}, MIDI_SONG_POS_POINTER, 0, 0, 0, 0, 0},
    {"system exclusive", {0xF0, 0x7E, 0x00, 0x06, 0x01, 0xF7}, MIDI_SYSEX, 0, 0, 0, 0, 0},
    {"empty", {}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
    {"data byte first", {0x3C, 0x40}, MIDI_UNKNOWN, 0, 0, 0, 0, 0},
    {"note on, status only", {0x90}, MIDI_NOTE_ON, 1, 0, 0, 0, 0},
    {"note on, no velocity", {0x92, 60}, MIDI_NOTE_ON, 3, 60, 0, 0, 0},
    {"control change, no value", {0xB3, 64}, MIDI_CONTROL_CHANGE, 4, 0, 0, 64, 0},
    {"pitch bend, no msb", {0xE0, 0x05}, MIDI_PITCH_BEND, 1, 0, 0, 0, 5},
    {"program change, status only", {0xC0}, MIDI_PROGRAM_CHANGE, 1, 0, 0, 0, 0},
};

TEST(MidiMessage, ParsesRawBytes) {
  for (const ParseCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each vector holds exactly its message, so under ASan a read past the end fails.
    const ofxMidiMessage m(c.bytes);
    EXPECT_EQ(m.status, c.status);
    EXPECT_EQ(m.channel, c.channel);
    EXPECT_EQ(m.pitch, c.pitch);
    EXPECT_EQ(m.velocity, c.velocity);
    EXPECT_EQ(m.control, c.control);
    EXPECT_EQ(m.value, c.value);
    EXPECT_EQ(m.bytes, c.bytes);
    EXPECT_EQ(m.portNum, -1);
  }
}

}  // namespace
