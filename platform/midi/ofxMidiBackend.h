#pragma once
// The MIDI system under the kit, chosen once per process: the ALSA sequencer where the
// kernel offers one (a Pi), JACK otherwise, unless OFXMIDI_API says "alsa" or "jack". Both are reached through RtMidi, except that
// JACK's port list comes from a client of our own, which also tells when the server
// goes away (RtMidi does not). Nothing here throws, and the messages of RtMidi, ALSA-lib
// and libjack go to the toolkit log instead of standard error.
#include <memory>
#include <string>
#include <vector>

// One input client of the MIDI system: RtMidi's on ALSA; our own on JACK, since RtMidi's
// JACK reader appends every event to a system-exclusive message left open until an
// event ends in 0xF7, so one unterminated sysex leaves the input deaf. Deleting it
// closes its port and its client, which also waits for the system's thread, so no
// callback runs after the destructor returns; a client whose JACK server has gone is
// kept instead, since libjack crashes when such a client is closed.
class ofxMidiBackendInput {
public:
  // Runs on the MIDI system's thread for each message received.
  using Callback = void (*)(double deltatime, std::vector<unsigned char>* bytes, void* user);

  virtual ~ofxMidiBackendInput() = default;
  // The sources this client lists now, numbered as openPort numbers them.
  virtual unsigned portCount() = 0;
  virtual std::string portName(unsigned port) = 0;
  // true drops that kind of message; may be changed while the port is open.
  virtual void ignoreTypes(bool sysex, bool timing, bool sensing) = 0;
  // Before openPort.
  virtual void setCallback(Callback callback, void* user) = 0;
  // Makes an input port of that name and connects source `port` to it.
  virtual bool openPort(unsigned port, const std::string& portName) = 0;
  // After openPort: whether the source still reaches the port. False once the source
  // has gone (its client ended, or the MIDI system's server stopped), even when a
  // source of the same name has come back since: the link to it is not made again.
  virtual bool isConnected() = 0;
};

namespace ofxMidiBackend {

// The input ports present now (the sources a port can be opened on), in RtMidi's
// order, so that an index here is the index openPort takes. Thread-safe.
std::vector<std::string> inputPortNames();
unsigned inputPortCount();

// A new input client named `clientName`, its library's errors routed to the log; null
// when the MIDI system cannot be reached now (no JACK server running). Thread-safe.
std::unique_ptr<ofxMidiBackendInput> newInput(const std::string& clientName);

}  // namespace ofxMidiBackend
