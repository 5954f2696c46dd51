#include "ofxMidiIn.h"
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include "ofLog.h"
#include "ofxMidiBackend.h"
#include "ofxMidiDelivery.h"
#include "ofxMidiSysex.h"

namespace {

constexpr const char* kModule = "ofxMidiIn";
constexpr const char* kInputPortName = "ofxMidiIn Input";

// What the MIDI system's callback needs to file a message under the connection it belongs to.
// Written before the port opens and read on the MIDI system's thread; libjack's and
// ALSA's own synchronisation orders the two, but it is invisible to a race detector,
// hence the atomics.
struct Connection {
  std::atomic<ofxMidiDelivery*> delivery{nullptr};
  std::atomic<std::uint64_t> id{0};
  // Used on the MIDI system's thread only.
  ofxMidiSysex sysex;
  std::vector<std::vector<unsigned char>> messages;
};

// Runs on the MIDI system's thread. Nothing may unwind into libjack or ALSA, so a
// message that cannot be queued (out of memory) is lost here.
void onMidiMessage(double deltatime, std::vector<unsigned char>* bytes, void* user) {
  auto* connection = static_cast<Connection*>(user);
  try {
    connection->messages.clear();
    connection->sysex.split(*bytes, connection->messages);
    ofxMidiDelivery* delivery = connection->delivery.load(std::memory_order_acquire);
    const std::uint64_t id = connection->id.load(std::memory_order_acquire);
    for (const std::vector<unsigned char>& message : connection->messages) {
      delivery->push(id, message, deltatime);
      deltatime = 0;  // the pieces of one arrival came at once
    }
  } catch (...) {
  }
}

}  // namespace

struct ofxMidiIn::Impl {
  // One opening of a port. The client is declared last so that it is destroyed first:
  // once it is gone no MIDI system callback can still be using `connection`.
  struct OpenPort {
    Connection connection;
    std::unique_ptr<ofxMidiBackendInput> input;
  };

  explicit Impl(const std::string& name) : clientName(name) {}

  ofxMidiDelivery::CallCount closeLocked();
  bool openLocked(unsigned int portNumber);
  void applyIgnoreTypes(ofxMidiBackendInput& input) const { input.ignoreTypes(ignoreSysex, ignoreTiming, ignoreSensing); }

  const std::string clientName;
  ofxMidiDelivery delivery;
  std::mutex mutex;  // serialises opening, closing and ignoreTypes
  std::unique_ptr<OpenPort> open;
  bool ignoreSysex = true;
  bool ignoreTiming = true;
  bool ignoreSensing = true;
  std::atomic<int> port{-1};
  std::atomic<bool> verbose{false};
};

ofxMidiDelivery::CallCount ofxMidiIn::Impl::closeLocked() {
  // Refuse the connection's messages first; then deleting the client waits for a
  // callback that may be pushing one.
  const ofxMidiDelivery::CallCount started = delivery.end();
  if (open) {
    open.reset();
    if (verbose) ofLogNotice(kModule) << "closed port " << port;
  }
  port = -1;
  return started;
}

bool ofxMidiIn::Impl::openLocked(unsigned int portNumber) {
  std::unique_ptr<ofxMidiBackendInput> input = ofxMidiBackend::newInput(clientName);
  if (!input) return false;
  auto opened = std::make_unique<OpenPort>();
  opened->input = std::move(input);
  try {
    ofxMidiBackendInput& input = *opened->input;
    // Checked against the new client's own list, the one openPort numbers from; this
    // also refuses a negative index made unsigned.
    const unsigned int count = input.portCount();
    if (portNumber >= count) {
      ofLogVerbose(kModule) << "no port " << portNumber << " to open (" << count << " present)";
      return false;
    }
    opened->connection.id.store(delivery.begin(static_cast<int>(portNumber)), std::memory_order_release);
    opened->connection.delivery.store(&delivery, std::memory_order_release);
    applyIgnoreTypes(input);
    input.setCallback(onMidiMessage, &opened->connection);
    if (input.openPort(portNumber, kInputPortName)) {
      if (verbose) ofLogNotice(kModule) << "opened port " << portNumber << ": " << input.portName(portNumber);
      open = std::move(opened);
      port = static_cast<int>(portNumber);
      return true;
    }
  } catch (const std::exception& e) {
    ofLogError(kModule) << "cannot open port " << portNumber << ": " << e.what();
  }
  delivery.end();
  return false;
}

ofxMidiIn::ofxMidiIn(const std::string& clientName) : impl_(std::make_unique<Impl>(clientName)) {}

ofxMidiIn::~ofxMidiIn() { closePort(); }

std::vector<std::string> ofxMidiIn::getPortList() { return ofxMidiBackend::inputPortNames(); }

int ofxMidiIn::getNumPorts() { return static_cast<int>(ofxMidiBackend::inputPortCount()); }

void ofxMidiIn::listPorts() {
  const std::vector<std::string> names = getPortList();
  ofLogNotice(kModule) << names.size() << " ports available";
  for (size_t i = 0; i < names.size(); ++i) ofLogNotice(kModule) << i << ": " << names[i];
}

bool ofxMidiIn::openPort(unsigned int portNumber) {
  ofxMidiDelivery::CallCount started;
  bool opened;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    started = impl_->closeLocked();
    opened = impl_->openLocked(portNumber);
  }
  // Outside the lock, so that a listener may open or close ports while this waits.
  impl_->delivery.waitForCalls(started);
  return opened;
}

void ofxMidiIn::closePort() {
  ofxMidiDelivery::CallCount started;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    started = impl_->closeLocked();
  }
  impl_->delivery.waitForCalls(started);
}

bool ofxMidiIn::isOpen() const { return impl_->port >= 0; }

int ofxMidiIn::getPort() const { return impl_->port; }

void ofxMidiIn::ignoreTypes(bool sysex, bool timing, bool sensing) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->ignoreSysex = sysex;
  impl_->ignoreTiming = timing;
  impl_->ignoreSensing = sensing;
  if (impl_->open) impl_->applyIgnoreTypes(*impl_->open->input);
}

void ofxMidiIn::addListener(ofxMidiListener* listener) { impl_->delivery.addListener(listener); }

void ofxMidiIn::removeListener(ofxMidiListener* listener) { impl_->delivery.removeListener(listener); }

void ofxMidiIn::setVerbose(bool verbose) { impl_->verbose = verbose; }
