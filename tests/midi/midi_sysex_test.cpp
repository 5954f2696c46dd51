// System-exclusive messages as a MIDI receiver must end them, whatever the controller
// sends: the messages that come out of the bytes handed over by the MIDI system.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "ofxMidiSysex.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Builds a whole system-exclusive message of exactly `length` bytes, with the start byte first,
// the end byte last and filler between. For example, sysexOf(4) gives {0xF0, 0x11, 0x11, 0xF7}.
// The filler is a data byte, so nothing inside ends the message early.
Bytes sysexOf(size_t length) {
  Bytes bytes(length, 0x11);
  bytes.front() = 0xF0;
  bytes.back() = 0xF7;
  return bytes;
}

TEST(MidiSysex, AStatusByteEndsAnOpenSysexAndLongOnesAreDropped) {
  // `longest` counts both framing bytes, so it and the case one byte longer pin the size limit
  // exactly at its edge.
  const Bytes note = {0x90, 60, 100}, longest = sysexOf(ofxMidiSysex::kMaxSysexBytes);
  struct Case {
    std::string name;
    std::vector<Bytes> arrivals;
    std::vector<Bytes> messages;
  } cases[] = {
      {"whole messages pass", {note, {0xF0, 1, 2, 0xF7}, {0xF8}, {0xF7}}, {note, {0xF0, 1, 2, 0xF7}, {0xF8}, {0xF7}}},
      {"a note after an open sysex, as one arrival", {{0xF0, 1, 0x90, 60, 100}}, {note}},
      {"a note after an open sysex, apart", {{0xF0, 1}, note}, {note}},
      {"the sysex goes on over arrivals", {{0xF0, 1}, {2, 3}, {4, 0xF7}, note}, {{0xF0, 1, 2, 3, 4, 0xF7}, note}},
      {"a new sysex ends the open one", {{0xF0, 1}, {0xF0, 2, 0xF7}}, {{0xF0, 2, 0xF7}}},
      {"real-time bytes inside stay their own", {{0xF0, 1, 0xF8, 2, 0xFE, 0xF7}}, {{0xF8}, {0xFE}, {0xF0, 1, 2, 0xF7}}},
      {"every other status ends it",
       {{0xF0, 1, 0x80, 60, 0}, {0xF0, 0xB0, 7, 1}, {0xF0, 0xF1, 5}, {0xF0, 0xF6}},
       {{0x80, 60, 0}, {0xB0, 7, 1}, {0xF1, 5}, {0xF6}}},
      {"64 KB is kept", {longest, note}, {longest, note}},
      {"one byte more is dropped", {sysexOf(ofxMidiSysex::kMaxSysexBytes + 1), note}, {note}},
      {"an endless one is dropped and the note comes through",
       {{0xF0}, Bytes(1 << 20, 0x22), Bytes(1 << 20, 0x22), {0xF7}, note}, {note}},
  };
  // Each case gets a fresh splitter, so an open sysex left by one case cannot run into the next.
  for (const Case& c : cases) {
    ofxMidiSysex sysex;
    std::vector<Bytes> out;
    // `out` gathers across all of a case's arrivals, so a message spread over several arrivals is
    // compared once, whole.
    for (const Bytes& bytes : c.arrivals) sysex.split(bytes, out);
    EXPECT_EQ(out, c.messages) << c.name;
  }
}

}  // namespace
