#include "ofxMidiIn.h"
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include "ofLog.h"
#include "ofxMidiBackend.h"
#include "ofxMidiDelivery.h"
#include "ofxMidiPortKeeper.h"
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

  // Picks the source to open among those a new client lists, or -1 for none.
  using Pick = std::function<int(ofxMidiBackendInput&)>;

  explicit Impl(const std::string& name) : clientName(name) {}

  ofxMidiDelivery::CallCount closeLocked();
  bool openLocked(const Pick& pick);
  void applyIgnoreTypes(ofxMidiBackendInput& input) const { input.ignoreTypes(ignoreSysex, ignoreTiming, ignoreSensing); }
  void setOpenName(const std::string& name);
  bool keptPortConnected();
  void lookAtKeptPort();
  void keep();
  void stopKeeping();

  const std::string clientName;
  ofxMidiDelivery delivery;
  std::mutex mutex;  // serialises opening, closing and ignoreTypes
  std::unique_ptr<OpenPort> open;
  bool ignoreSysex = true;
  bool ignoreTiming = true;
  bool ignoreSensing = true;
  std::atomic<int> port{-1};
  std::atomic<bool> verbose{false};
  // The source openPort opened last, which the keeper opens again; under `mutex`.
  std::string keptName;

  // Written under `mutex` and this one, so that getName need not wait for `mutex`,
  // which a reopening holds for as long as opening takes.
  mutable std::mutex nameMutex;
  std::string openName;

  std::mutex keeperMutex;  // the keeper's schedule and its thread's start and stop
  std::condition_variable keeperChanged;
  ofxMidiPortKeeper keeper;
  bool keeperStopping = false;
  std::thread keeperThread;  // started by the first setReopening(true)
  std::atomic<unsigned> reopenCount{0};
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
  setOpenName("");
  return started;
}

bool ofxMidiIn::Impl::openLocked(const Pick& pick) {
  std::unique_ptr<ofxMidiBackendInput> input = ofxMidiBackend::newInput(clientName);
  if (!input) return false;
  auto opened = std::make_unique<OpenPort>();
  opened->input = std::move(input);
  int portNumber = -1;
  try {
    ofxMidiBackendInput& input = *opened->input;
    portNumber = pick(input);
    if (portNumber < 0) return false;
    const std::string name = input.portName(static_cast<unsigned>(portNumber));
    opened->connection.id.store(delivery.begin(portNumber), std::memory_order_release);
    opened->connection.delivery.store(&delivery, std::memory_order_release);
    applyIgnoreTypes(input);
    input.setCallback(onMidiMessage, &opened->connection);
    if (input.openPort(static_cast<unsigned>(portNumber), kInputPortName)) {
      if (verbose) ofLogNotice(kModule) << "opened port " << portNumber << ": " << name;
      open = std::move(opened);
      port = portNumber;
      setOpenName(name);
      return true;
    }
  } catch (const std::exception& e) {
    ofLogError(kModule) << "cannot open port " << portNumber << ": " << e.what();
  }
  delivery.end();
  return false;
}

void ofxMidiIn::Impl::setOpenName(const std::string& name) {
  std::lock_guard<std::mutex> lock(nameMutex);
  openName = name;
}

// Caller holds `mutex`. Nothing kept counts as connected: there is nothing to reopen.
bool ofxMidiIn::Impl::keptPortConnected() {
  if (keptName.empty()) return true;
  try {
    return open && open->input->isConnected();
  } catch (const std::exception& e) {
    ofLogError(kModule) << "cannot tell whether port " << keptName << " is connected: " << e.what();
    return true;
  }
}

// On the keeper's thread.
void ofxMidiIn::Impl::lookAtKeptPort() {
  std::string name;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (keptPortConnected()) return;
    name = keptName;
  }
  // The shared list is asked first: a new client for a source not back would cost a
  // client made and closed every second.
  const std::vector<std::string> listed = ofxMidiBackend::inputPortNames();
  if (std::find(listed.begin(), listed.end(), name) == listed.end()) return;
  ofxMidiDelivery::CallCount started;
  bool opened;
  {
    std::lock_guard<std::mutex> lock(mutex);
    // openPort or closePort may have run meanwhile.
    if (keptName != name || keptPortConnected()) return;
    started = closeLocked();
    opened = openLocked([&](ofxMidiBackendInput& input) {
      const unsigned count = input.portCount();
      for (unsigned i = 0; i < count; i++)
        if (input.portName(i) == name) return static_cast<int>(i);
      return -1;
    });
  }
  delivery.waitForCalls(started);
  if (opened) {
    if (verbose) ofLogNotice(kModule) << "port " << name << " is back";
    ++reopenCount;
  }
}

void ofxMidiIn::Impl::keep() {
  std::unique_lock<std::mutex> lock(keeperMutex);
  while (!keeperStopping) {
    if (!keeper.isOn()) {
      keeperChanged.wait(lock);
    } else if (!keeper.due()) {
      keeperChanged.wait_until(lock, keeper.nextLook());
    } else {
      lock.unlock();
      lookAtKeptPort();
      lock.lock();
      keeper.looked();
    }
  }
}

void ofxMidiIn::Impl::stopKeeping() {
  {
    std::lock_guard<std::mutex> lock(keeperMutex);
    keeperStopping = true;
  }
  keeperChanged.notify_all();
  if (keeperThread.joinable()) keeperThread.join();
}

ofxMidiIn::ofxMidiIn(const std::string& clientName) : impl_(std::make_unique<Impl>(clientName)) {}

ofxMidiIn::~ofxMidiIn() {
  impl_->stopKeeping();
  closePort();
}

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
    // Checked against the new client's own list, the one the index is taken from; this
    // also refuses a negative index made unsigned.
    opened = impl_->openLocked([portNumber](ofxMidiBackendInput& input) {
      const unsigned count = input.portCount();
      if (portNumber < count) return static_cast<int>(portNumber);
      ofLogVerbose(kModule) << "no port " << portNumber << " to open (" << count << " present)";
      return -1;
    });
    impl_->keptName = opened ? impl_->openName : "";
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
    impl_->keptName.clear();
  }
  impl_->delivery.waitForCalls(started);
}

bool ofxMidiIn::isOpen() const { return impl_->port >= 0; }

int ofxMidiIn::getPort() const { return impl_->port; }

std::string ofxMidiIn::getName() const {
  std::lock_guard<std::mutex> lock(impl_->nameMutex);
  return impl_->openName;
}

void ofxMidiIn::setReopening(bool on) {
  {
    std::lock_guard<std::mutex> lock(impl_->keeperMutex);
    if (on) {
      impl_->keeper.start();
      if (!impl_->keeperThread.joinable()) impl_->keeperThread = std::thread(&Impl::keep, impl_.get());
    } else {
      impl_->keeper.stop();
    }
  }
  impl_->keeperChanged.notify_all();
}

unsigned ofxMidiIn::getReopenCount() const { return impl_->reopenCount; }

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
