#pragma once
// One MIDI input over RtMidi (ALSA sequencer, or JACK where ALSA cannot be used).
#include <memory>
#include <string>
#include <vector>
#include "ofxMidiMessage.h"

class ofxMidiListener {
public:
  virtual ~ofxMidiListener() = default;
  // Called on the input thread, once per message, in arrival order.
  virtual void newMidiMessage(ofxMidiMessage& message) = 0;
};

class ofxMidiIn {
public:
  explicit ofxMidiIn(const std::string& clientName = "ofxMidiIn Client");
  ~ofxMidiIn();
  ofxMidiIn(const ofxMidiIn&) = delete;
  ofxMidiIn& operator=(const ofxMidiIn&) = delete;

  // Names of the input ports present now, enumerated anew at each call.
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
