// With no MIDI system to reach (no ALSA sequencer here, no JACK server running) the
// input has no ports, opens none, prints nothing once the log is silenced, and leaves
// libjack alone (see ofxMidiJackProbe.h).
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include "jack_client_opens.h"
#include "ofLog.h"
#include "ofxMidi.h"

namespace {

// Sends this process's standard output and error (the descriptors, so that libraries
// writing to them directly are caught too) to a temporary file until finish().
class CapturedOutput {
public:
  CapturedOutput() {
    flushAll();
    std::snprintf(path_, sizeof path_, "/tmp/corvanel-midi-quiet-XXXXXX");
    const int fd = mkstemp(path_);
    savedOut_ = dup(1);
    savedErr_ = dup(2);
    dup2(fd, 1);
    dup2(fd, 2);
    close(fd);
  }
  std::string finish() {
    flushAll();
    dup2(savedOut_, 1);
    dup2(savedErr_, 2);
    close(savedOut_);
    close(savedErr_);
    std::ifstream file(path_);
    std::ostringstream text;
    text << file.rdbuf();
    unlink(path_);
    return text.str();
  }

private:
  static void flushAll() {
    std::cout.flush();
    std::cerr.flush();
    std::fflush(stdout);
    std::fflush(stderr);
  }
  char path_[64];
  int savedOut_ = -1;
  int savedErr_ = -1;
};

class Listener : public ofxMidiListener {
public:
  void newMidiMessage(ofxMidiMessage&) override {}
};

// Everything the program does with its input at start-up and in the settings screen.
// Returns what went wrong, empty when nothing did.
std::string useTheInputWithNoServer() {
  setenv("JACK_DEFAULT_SERVER", ("corvanel-absent-" + std::to_string(getpid())).c_str(), 1);
  ofSetLogLevel(OF_LOG_SILENT);
  const int opensBefore = jackClientOpens();
  std::string problems;
  CapturedOutput capture;
  {
    Listener listener;
    ofxMidiIn input("ofxMidiIn Client");
    ofxMidiIn::listPorts();
    input.ignoreTypes(false, false, false);
    input.addListener(&listener);
    input.setVerbose(true);
    if (input.openPort(0)) problems += "openPort(0) succeeded\n";
    if (input.isOpen()) problems += "a port is open\n";
    if (!ofxMidiIn::getPortList().empty()) problems += "getPortList() is not empty\n";
    if (ofxMidiIn::getNumPorts() != 0) problems += "getNumPorts() is not 0\n";
    if (input.openPort(static_cast<unsigned int>(-1))) problems += "openPort(-1) succeeded\n";
    input.closePort();
    input.removeListener(&listener);
  }
  const std::string printed = capture.finish();
  if (!printed.empty()) problems += "printed:\n" + printed;
  if (jackClientOpens() != opensBefore)
    problems += "libjack was asked for " + std::to_string(jackClientOpens() - opensBefore) + " clients\n";
  return problems;
}

// Run in a fresh process, so that the kit meets the missing server for the first time
// there, as the program does; the child's report shows in the failure message.
TEST(MidiInputWithoutServer, HasNoPortsOpensNoneAndPrintsNothing) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string problems = useTheInputWithNoServer();
        std::cerr << problems;
        std::exit(problems.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
