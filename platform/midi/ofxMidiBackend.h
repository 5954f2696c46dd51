#pragma once
// The MIDI system under the kit, chosen once per process: the ALSA sequencer where the
// kernel offers one (a Pi), JACK otherwise, unless OFXMIDI_API says "alsa" or "jack". Both are reached through RtMidi, except that
// JACK's port list comes from a client of our own, which also tells when the server
// goes away (RtMidi does not). Nothing here throws, and the messages of RtMidi, ALSA-lib
// and libjack go to the toolkit log instead of standard error.
#include <memory>
#include <string>
#include <vector>

class RtMidiIn;
struct ofxMidiJackLink;

// One RtMidi input client. Deleting it closes its port and its client, which also waits
// for RtMidi's input thread, so no message callback runs after the destructor returns.
class ofxMidiBackendInput {
public:
  ofxMidiBackendInput(std::unique_ptr<RtMidiIn> input, const ofxMidiJackLink* link);
  // A client whose JACK server has gone is kept instead: libjack crashes when such a
  // client is closed.
  ~ofxMidiBackendInput();
  ofxMidiBackendInput(const ofxMidiBackendInput&) = delete;
  ofxMidiBackendInput& operator=(const ofxMidiBackendInput&) = delete;

  RtMidiIn& rtmidi() { return *input_; }

private:
  std::unique_ptr<RtMidiIn> input_;
  const ofxMidiJackLink* link_;  // null on ALSA
};

namespace ofxMidiBackend {

// The input ports present now (the sources a port can be opened on), in RtMidi's
// order, so that an index here is the index openPort takes. Thread-safe.
std::vector<std::string> inputPortNames();
unsigned inputPortCount();

// A new input client named `clientName`, with RtMidi's errors routed to the log; null
// when the MIDI system cannot be reached now (no JACK server running). Thread-safe.
std::unique_ptr<ofxMidiBackendInput> newInput(const std::string& clientName);

}  // namespace ofxMidiBackend
