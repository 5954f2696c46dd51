#pragma once
// Ends system-exclusive messages the way a MIDI receiver must, over the messages the
// MIDI system hands over. A status byte other than a real-time one (0xF8 to 0xFF) ends
// an open system-exclusive message, which is dropped as incomplete, and starts the
// next message; real-time bytes inside one are messages of their own; a message longer
// than kMaxSysexBytes is dropped. So a controller that never sends the closing 0xF7
// cannot swallow the notes that follow, nor fill the memory.
// One per connection, used by one thread at a time.
#include <cstddef>
#include <vector>

class ofxMidiSysex {
public:
  static constexpr std::size_t kMaxSysexBytes = 64 * 1024;

  // Appends to `out` the whole messages that `bytes` (one message as the MIDI system
  // saw it) completes; a system-exclusive message not ended yet stays open for the next
  // call.
  void split(const std::vector<unsigned char>& bytes, std::vector<std::vector<unsigned char>>& out);

private:
  std::vector<unsigned char> sysex_;
  bool open_ = false;
  bool tooLong_ = false;  // past the limit: the rest is not kept
};
