#include "ofxMidiBackend.h"
#include <RtMidi.h>
#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <jack/midiport.h>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include "ofLog.h"
#include "ofxMidiJackProbe.h"

// Our own client of a JACK server: it lists the server's ports, and its shutdown
// callback tells when the server has gone.
struct ofxMidiJackLink {
  jack_client_t* client = nullptr;
  std::atomic<bool> gone{false};
};

namespace {

using Clock = std::chrono::steady_clock;

// What JACK's real-time thread reads of an input. A client of a server that went away
// is never closed, and its thread may still call the process callback, so this stays
// alive with the client; `closed` keeps it from delivering to a listener that is gone.
struct JackProcessState {
  static constexpr int kIgnoreSysex = 1, kIgnoreTiming = 2, kIgnoreSensing = 4;

  jack_client_t* client = nullptr;
  jack_port_t* port = nullptr;
  ofxMidiBackendInput::Callback callback = nullptr;
  void* user = nullptr;
  std::atomic<int> ignore{kIgnoreSysex | kIgnoreTiming | kIgnoreSensing};
  std::atomic<bool> closed{false};
  // Used on the real-time thread only.
  jack_time_t lastTime = 0;
  std::vector<unsigned char> bytes;
};

constexpr const char* kModule = "ofxMidiIn";
constexpr const char* kListerName = "ofxMidiIn Client";
// RtMidi queues messages itself only while no callback is set; the kit sets its
// callback before opening a port, so this queue is a reserve that should stay empty.
constexpr unsigned kRtMidiQueueSize = 8192;
// A jack_client_open that fails costs a few milliseconds (libjack starts a thread and
// sets up shared memory each time), and one is tried whenever the server's socket
// accepts. The port list is asked for every frame, so while no server answers (or no
// ALSA client can be made) the list tries again at most this often.
constexpr std::chrono::milliseconds kRetryInterval{1000};

// None: the ALSA sequencer was asked for and does not open, so there are no ports.
enum class System { Alsa, Jack, None };

// Names the MIDI system to use instead of the automatic choice: "alsa" or "jack".
constexpr const char* kSystemVariable = "OFXMIDI_API";

void logAlsa(const char* file, int line, const char* function, int err, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  ofLogVerbose("ALSA") << file << ":" << line << " " << function << ": " << text
                       << (err != 0 ? std::string(" (") + snd_strerror(err) + ")" : std::string());
}

void logJack(const char* text) { ofLogVerbose("JACK") << text; }

void logRtMidi(RtMidiError::Type type, const std::string& text, void*) {
  if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) {
    ofLogVerbose(kModule) << text;
  } else {
    ofLogError(kModule) << text;
  }
}

// Runs on a libjack thread: only sets the flag.
void onJackShutdown(void* link) { static_cast<ofxMidiJackLink*>(link)->gone = true; }

bool alsaSequencerOpens() {
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) != 0) return false;
  snd_seq_close(seq);
  return true;
}

// Quietens the libraries, then takes the system OFXMIDI_API names or, when it names
// none, probes for the sequencer the way RtMidi opens it. RtMidi prints its own errors
// before throwing from a constructor, so it is only asked for ALSA when the sequencer
// is known to open.
System chooseSystem() {
  snd_lib_error_set_handler(logAlsa);
  jack_set_error_function(logJack);
  jack_set_info_function(logJack);
  const char* wanted = std::getenv(kSystemVariable);
  const std::string choice = wanted != nullptr ? wanted : "";
  if (choice == "jack") return System::Jack;
  if (choice == "alsa") {
    if (alsaSequencerOpens()) return System::Alsa;
    ofLogWarning(kModule) << kSystemVariable << "=alsa but the ALSA sequencer does not open: no MIDI ports";
    return System::None;
  }
  if (!choice.empty()) ofLogWarning(kModule) << "unknown " << kSystemVariable << " '" << choice << "', ignored";
  if (alsaSequencerOpens()) return System::Alsa;
  ofLogVerbose(kModule) << "no ALSA sequencer, using JACK";
  return System::Jack;
}

std::unique_ptr<RtMidiIn> newRtMidiIn(RtMidi::Api api, const std::string& clientName) {
  try {
    auto input = std::make_unique<RtMidiIn>(api, clientName, kRtMidiQueueSize);
    input->setErrorCallback(logRtMidi, nullptr);
    return input;
  } catch (const std::exception& e) {
    ofLogError(kModule) << "cannot create the MIDI client: " << e.what();
    return nullptr;
  }
}

// What the kit's users in one process share. It is never destroyed: at exit a JACK
// server may be gone already, and closing one of its clients then would crash.
struct Backend {
  std::mutex mutex;
  const System system = chooseSystem();
  Clock::time_point nextTry{};

  // ALSA: an RtMidi client kept for listing.
  std::unique_ptr<RtMidiIn> alsaLister;

  // JACK: the link in use (null or gone while no server answers), and every link ever
  // made, since those whose server went away can be neither closed nor freed.
  ofxMidiJackLink* jack = nullptr;
  std::vector<std::unique_ptr<ofxMidiJackLink>> links;

  // Input clients of JACK servers that went away, with what their threads read, kept
  // for the same reason.
  std::mutex abandonedMutex;
  std::vector<std::unique_ptr<JackProcessState>> abandoned;
};

Backend& backend() {
  static Backend* shared = new Backend;
  return *shared;
}

// Whether a retry is due; `throttled` false forces one (opening a port is rare, so
// it may always pay for a fresh try).
bool tryNow(Backend& b, bool throttled) {
  const Clock::time_point now = Clock::now();
  if (throttled && now < b.nextTry) return false;
  b.nextTry = now + kRetryInterval;
  return true;
}

// The JACK link, (re)made when there is none or its server has gone. Never starts a
// server, and leaves libjack alone while none listens (see ofxMidiJackProbe.h).
// Caller holds b.mutex.
ofxMidiJackLink* liveJackLink(Backend& b, bool throttled) {
  if (b.jack != nullptr && !b.jack->gone) return b.jack;
  b.jack = nullptr;
  if (!tryNow(b, throttled)) return nullptr;
  if (!ofxMidiJackProbe::serverMayRun(ofxMidiJackProbe::defaultServerName())) return nullptr;

  jack_status_t status;
  jack_client_t* client = jack_client_open(kListerName, JackNoStartServer, &status);
  if (client == nullptr) return nullptr;
  auto link = std::make_unique<ofxMidiJackLink>();
  link->client = client;
  jack_on_shutdown(client, onJackShutdown, link.get());
  // An active client reads the port list from shared memory instead of asking the
  // server each time.
  if (jack_activate(client) != 0) {
    jack_client_close(client);
    return nullptr;
  }
  b.jack = link.get();
  b.links.push_back(std::move(link));
  return b.jack;
}

// Caller holds b.mutex.
RtMidiIn* alsaLister(Backend& b, bool throttled) {
  if (!b.alsaLister && tryNow(b, throttled)) b.alsaLister = newRtMidiIn(RtMidi::LINUX_ALSA, kListerName);
  return b.alsaLister.get();
}

// The names of JACK's MIDI output ports (the sources an input connects to), in the
// order RtMidi numbers them.
std::vector<std::string> jackSourceNames(jack_client_t* client) {
  std::vector<std::string> names;
  const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
  if (ports == nullptr) return names;
  for (size_t i = 0; ports[i] != nullptr; ++i) names.emplace_back(ports[i]);
  jack_free(ports);
  return names;
}

// ALSA: RtMidi's input as it is.
class RtMidiInput : public ofxMidiBackendInput {
public:
  explicit RtMidiInput(std::unique_ptr<RtMidiIn> input) : input_(std::move(input)) {}
  unsigned portCount() override { return input_->getPortCount(); }
  std::string portName(unsigned port) override { return input_->getPortName(port); }
  void ignoreTypes(bool sysex, bool timing, bool sensing) override { input_->ignoreTypes(sysex, timing, sensing); }
  void setCallback(Callback callback, void* user) override { input_->setCallback(callback, user); }
  bool openPort(unsigned port, const std::string& portName) override {
    source_ = input_->getPortName(port);
    input_->openPort(port, portName);  // a failure is reported through the log
    return input_->isPortOpen();
  }
  // RtMidi does not tell when a subscription ends: the source is taken as connected
  // while the sequencer lists it.
  bool isConnected() override {
    const unsigned count = input_->getPortCount();
    for (unsigned i = 0; i < count; ++i)
      if (input_->getPortName(i) == source_) return true;
    return false;
  }

private:
  std::unique_ptr<RtMidiIn> input_;
  std::string source_;  // the name of the source opened
};

// JACK: each event of the port, whole, as one message; what makes messages of them
// (sysex ended by a status byte) is the kit's, above this.
class JackInput : public ofxMidiBackendInput {
public:
  JackInput(jack_client_t* client, const ofxMidiJackLink* link) : state_(new JackProcessState), link_(link) {
    state_->client = client;
  }

  ~JackInput() override {
    state_->closed.store(true);
    if (link_->gone) {
      Backend& b = backend();
      std::lock_guard<std::mutex> lock(b.abandonedMutex);
      b.abandoned.emplace_back(state_);  // never closed, see ofxMidiBackendInput
      return;
    }
    jack_deactivate(state_->client);  // waits for a process call under way
    jack_client_close(state_->client);
    delete state_;
  }

  unsigned portCount() override { return static_cast<unsigned>(sources().size()); }

  std::string portName(unsigned port) override {
    const std::vector<std::string> names = sources();
    return port < names.size() ? names[port] : std::string();
  }

  void ignoreTypes(bool sysex, bool timing, bool sensing) override {
    state_->ignore.store((sysex ? JackProcessState::kIgnoreSysex : 0) | (timing ? JackProcessState::kIgnoreTiming : 0) |
                         (sensing ? JackProcessState::kIgnoreSensing : 0));
  }

  // Set before the port opens, so before the real-time thread reads them.
  void setCallback(Callback callback, void* user) override {
    state_->callback = callback;
    state_->user = user;
  }

  bool openPort(unsigned port, const std::string& portName) override {
    const std::vector<std::string> names = sources();
    if (port >= names.size()) return false;
    jack_client_t* client = state_->client;
    state_->port = jack_port_register(client, portName.c_str(), JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (state_->port == nullptr || jack_set_process_callback(client, process, state_) != 0 ||
        jack_activate(client) != 0) {
      ofLogError(kModule) << "cannot make the JACK input port " << portName;
      return false;
    }
    if (jack_connect(client, names[port].c_str(), jack_port_name(state_->port)) != 0) {
      ofLogError(kModule) << "cannot connect " << names[port] << " to " << jack_port_name(state_->port);
      return false;
    }
    return true;
  }

  // JACK drops the connection when the source's client ends, and a client of a
  // server that has gone is not asked anything more.
  bool isConnected() override {
    return !link_->gone && state_->port != nullptr && jack_port_connected(state_->port) > 0;
  }

private:
  std::vector<std::string> sources() { return jackSourceNames(state_->client); }

  // On JACK's real-time thread.
  static int process(jack_nframes_t frames, void* self) {
    auto* state = static_cast<JackProcessState*>(self);
    if (state->closed.load()) return 0;
    void* buffer = jack_port_get_buffer(state->port, frames);
    const int ignore = state->ignore.load();
    const jack_nframes_t count = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < count; i++) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0) continue;
      const unsigned char first = event.buffer[0];
      if ((first == 0xF0 || first < 0x80) && (ignore & JackProcessState::kIgnoreSysex)) continue;
      if ((first == 0xF1 || first == 0xF8) && (ignore & JackProcessState::kIgnoreTiming)) continue;
      if (first == 0xFE && (ignore & JackProcessState::kIgnoreSensing)) continue;
      const jack_time_t time = jack_frames_to_time(state->client, jack_last_frame_time(state->client) + event.time);
      const double delta = state->lastTime == 0 ? 0.0 : static_cast<double>(time - state->lastTime) * 1e-6;
      state->lastTime = time;
      state->bytes.assign(event.buffer, event.buffer + event.size);
      state->callback(delta, &state->bytes, state->user);
    }
    return 0;
  }

  JackProcessState* const state_;  // owned, but handed to the abandoned list when the server went away
  const ofxMidiJackLink* const link_;
};

}  // namespace

namespace ofxMidiBackend {

std::vector<std::string> inputPortNames() {
  Backend& b = backend();
  std::lock_guard<std::mutex> lock(b.mutex);
  try {
    if (b.system == System::None) return {};
    if (b.system == System::Jack) {
      ofxMidiJackLink* link = liveJackLink(b, true);
      return link != nullptr ? jackSourceNames(link->client) : std::vector<std::string>();
    }
    std::vector<std::string> names;
    RtMidiIn* lister = alsaLister(b, true);
    if (lister == nullptr) return names;
    const unsigned count = lister->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      std::string name = lister->getPortName(i);
      if (name.empty()) break;  // the port went away after the count: the list ends there
      names.push_back(std::move(name));
    }
    return names;
  } catch (const std::exception& e) {
    ofLogError(kModule) << "cannot list the MIDI ports: " << e.what();
    return {};
  }
}

unsigned inputPortCount() {
  Backend& b = backend();
  std::lock_guard<std::mutex> lock(b.mutex);
  try {
    if (b.system == System::None) return 0;
    if (b.system == System::Jack) {
      ofxMidiJackLink* link = liveJackLink(b, true);
      return link != nullptr ? static_cast<unsigned>(jackSourceNames(link->client).size()) : 0;
    }
    RtMidiIn* lister = alsaLister(b, true);
    return lister != nullptr ? lister->getPortCount() : 0;
  } catch (const std::exception& e) {
    ofLogError(kModule) << "cannot count the MIDI ports: " << e.what();
    return 0;
  }
}

std::unique_ptr<ofxMidiBackendInput> newInput(const std::string& clientName) {
  Backend& b = backend();
  std::lock_guard<std::mutex> lock(b.mutex);
  try {
    if (b.system == System::None) return nullptr;
    if (b.system == System::Alsa) {
      std::unique_ptr<RtMidiIn> input = newRtMidiIn(RtMidi::LINUX_ALSA, clientName);
      return input ? std::make_unique<RtMidiInput>(std::move(input)) : nullptr;
    }
    // Only once our own link has just reached a server: its shutdown callback tells
    // the input when that server goes.
    ofxMidiJackLink* link = liveJackLink(b, false);
    if (link == nullptr) return nullptr;
    jack_status_t status;
    jack_client_t* client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
    if (client == nullptr) {
      ofLogError(kModule) << "cannot create the JACK client " << clientName;
      return nullptr;
    }
    return std::make_unique<JackInput>(client, link);
  } catch (const std::exception& e) {
    ofLogError(kModule) << "cannot create the MIDI client: " << e.what();
    return nullptr;
  }
}

}  // namespace ofxMidiBackend
