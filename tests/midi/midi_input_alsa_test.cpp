// The kit told to use the ALSA sequencer (OFXMIDI_API=alsa): the port of a sequencer
// client made by the test is listed, opens, and a note sent from it arrives intact.
// Runs only where the kernel offers a sequencer.
#include <alsa/asoundlib.h>
#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>
#include "jack_server.h"
#include "ofLog.h"
#include "ofxMidi.h"

namespace {
using namespace std::chrono_literals;

bool sequencerOpens() {
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) != 0) return false;
  snd_seq_close(seq);
  return true;
}

class Received : public ofxMidiListener {
public:
  void newMidiMessage(ofxMidiMessage& msg) override {
    std::lock_guard<std::mutex> lock(mutex_);
    bytes_.push_back(msg.bytes);
  }
  std::vector<std::vector<unsigned char>> bytes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return bytes_;
  }

private:
  std::mutex mutex_;
  std::vector<std::vector<unsigned char>> bytes_;
};

// Returns what went wrong, empty when nothing did.
std::string sendANoteThroughTheSequencer() {
  setenv("OFXMIDI_API", "alsa", 1);
  ofSetLogLevel(OF_LOG_SILENT);
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, 0) != 0) return "the test's client does not open";
  snd_seq_set_client_name(seq, "corvanel-test-source");
  const int port = snd_seq_create_simple_port(seq, "out", SND_SEQ_PORT_CAP_READ | SND_SEQ_PORT_CAP_SUBS_READ,
                                              SND_SEQ_PORT_TYPE_MIDI_GENERIC | SND_SEQ_PORT_TYPE_APPLICATION);
  std::string problems;
  {
    int index = -1;
    const std::vector<std::string> ports = ofxMidiIn::getPortList();
    for (size_t i = 0; i < ports.size(); i++)
      if (ports[i].find("corvanel-test-source") != std::string::npos) index = static_cast<int>(i);
    Received received;
    ofxMidiIn input("ofxMidiIn Client");
    input.addListener(&received);
    if (port < 0) {
      problems += "no port for the test's client\n";
    } else if (index < 0) {
      problems += "the test's port is not listed\n";
    } else if (!input.openPort(static_cast<unsigned>(index))) {
      problems += "the test's port does not open\n";
    } else {
      const std::vector<unsigned char> note = {0x90, 60, 100};
      bool arrived = false;
      // A subscription made by openPort carries events from the moment it exists; send
      // again in case the first event went out before it did.
      for (int attempt = 0; attempt < 20 && !arrived; attempt++) {
        snd_seq_event_t ev;
        snd_seq_ev_clear(&ev);
        snd_seq_ev_set_source(&ev, static_cast<unsigned char>(port));
        snd_seq_ev_set_subs(&ev);
        snd_seq_ev_set_direct(&ev);
        snd_seq_ev_set_noteon(&ev, 0, 60, 100);
        snd_seq_event_output_direct(seq, &ev);
        std::this_thread::sleep_for(50ms);
        for (const auto& bytes : received.bytes()) arrived = arrived || bytes == note;
      }
      if (!arrived) problems += "the note did not arrive\n";
    }
    input.closePort();
    input.removeListener(&received);
  }
  snd_seq_close(seq);
  return problems;
}

// In a fresh process, so that the kit makes its choice of system there, after the
// variable is set.
TEST(MidiInputOverAlsa, ListsOpensAndDeliversFromASequencerPort) {
  if (!sequencerOpens()) GTEST_SKIP() << "no ALSA sequencer on this machine";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const std::string problems = sendANoteThroughTheSequencer();
        std::cerr << problems;
        std::exit(problems.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Asked for ALSA where no sequencer opens, the kit has no ports and does not fall
// back to JACK, even with a server running.
TEST(MidiInputOverAlsa, WithoutASequencerHasNoPorts) {
  if (sequencerOpens()) GTEST_SKIP() << "this machine has an ALSA sequencer";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool none = false;
        {
          JackServer server;
          JackMidiSender sender("corvanel-test-a");
          setenv("OFXMIDI_API", "alsa", 1);
          ofSetLogLevel(OF_LOG_SILENT);
          ofxMidiIn input("ofxMidiIn Client");
          none = ofxMidiIn::getNumPorts() == 0 && !input.openPort(0);
        }
        std::exit(none ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
