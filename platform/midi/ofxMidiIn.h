#pragma once
// One MIDI input over the ALSA sequencer (through RtMidi), or JACK where ALSA cannot be used.
#include <memory>
#include <string>
#include <vector>
#include "ofxMidiMessage.h"

class ofxMidiListener {
public:
  virtual ~ofxMidiListener() = default;
  // Called on the input's own delivery thread (never the thread that opened the
  // port), once per message, in arrival order.
  virtual void newMidiMessage(ofxMidiMessage& message) = 0;
};

// Thread-safe. Once openPort, closePort or removeListener has returned, no listener
// call for the port left (or for the listener removed) is under way or still to come;
// called from a listener they cannot wait for the delivery under way, which is that
// listener's own.
class ofxMidiIn {
public:
  explicit ofxMidiIn(const std::string& clientName = "ofxMidiIn Client");
  // Closes the port. Not to be run by one of its own listeners.
  ~ofxMidiIn();
  ofxMidiIn(const ofxMidiIn&) = delete;
  ofxMidiIn& operator=(const ofxMidiIn&) = delete;

  // Names of the input ports present now, enumerated anew at each call (except that,
  // while no JACK server answers, one is looked for at most once a second).
  static std::vector<std::string> getPortList();
  static int getNumPorts();
  // Writes the port list to the log.
  static void listPorts();

  // Closes the open port, then opens the given one. False (and no port open) when it
  // cannot be opened.
  bool openPort(unsigned int portNumber);
  void closePort();
  bool isOpen() const;
  int getPort() const;

  // true drops that kind of message.
  void ignoreTypes(bool sysex = true, bool timing = true, bool sensing = true);
  void addListener(ofxMidiListener* listener);
  void removeListener(ofxMidiListener* listener);
  void setVerbose(bool verbose);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
