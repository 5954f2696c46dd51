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
  // The name of the port open now, as the port list shows it; "" when none is.
  std::string getName() const;

  // While on, the port last opened by openPort is looked at once a second on a thread
  // of the input's own; when it has gone (its source ended, or the MIDI system's server
  // stopped) and a port of the same name is listed again, that one is opened in its
  // place, with the same listeners. Turning it off leaves the port as it is.
  void setReopening(bool on);
  // How many times a port came back that way, for a caller to notice from any thread.
  unsigned getReopenCount() const;

  // true drops that kind of message.
  void ignoreTypes(bool sysex = true, bool timing = true, bool sensing = true);
  void addListener(ofxMidiListener* listener);
  void removeListener(ofxMidiListener* listener);
  void setVerbose(bool verbose);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
