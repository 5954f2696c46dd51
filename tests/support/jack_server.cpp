#include "jack_server.h"
#include <jack/midiport.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include "ofxMidiJackProbe.h"

namespace {

using Clock = std::chrono::steady_clock;

// JACK keeps a registry of at most eight servers in shared memory, and a server that
// died without exiting holds its slot until a server of the same name registers again.
// So the tests use a few fixed names (fixed for this build folder, distinct from other
// checkouts'), and a test's server takes over the slot of a dead predecessor.
constexpr int kServerNames = 3;
std::string serverName(int index) { return std::string(CORVANEL_JACK_SERVER_PREFIX) + "-" + std::to_string(index); }

void silent(const char*) {}

// Whether a client can join the named server now. libjack reports each failed attempt
// on standard error; the messages are muted during the attempt, and whatever handler
// was installed before (the MIDI kit's, perhaps) is put back.
bool serverAnswers(const std::string& name) {
  // libjack is left alone while nothing listens: see ofxMidiJackProbe.h.
  if (!ofxMidiJackProbe::serverMayRun(name)) return false;
  void (*previousError)(const char*) = jack_error_callback;
  void (*previousInfo)(const char*) = jack_info_callback;
  jack_set_error_function(silent);
  jack_set_info_function(silent);
  jack_status_t status;
  jack_client_t* probe = jack_client_open(
      "probe", static_cast<jack_options_t>(JackNoStartServer | JackServerName), &status, name.c_str());
  if (probe != nullptr) jack_client_close(probe);
  jack_set_error_function(previousError);
  jack_set_info_function(previousInfo);
  return probe != nullptr;
}

// libjack keeps a client's semaphores in /dev/shm, named after its server, until the
// client is closed; the MIDI kit never closes the clients of a server that has gone,
// so theirs stay behind. The name is this server's alone: whatever bears it goes.
void removeLeftovers(const std::string& serverName) {
  const std::string mark = "_" + serverName + "_";
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", error)) {
    if (entry.path().filename().string().find(mark) != std::string::npos) std::filesystem::remove(entry.path(), error);
  }
}

void setDefaultServer(const std::optional<std::string>& name) {
  if (name) {
    setenv("JACK_DEFAULT_SERVER", name->c_str(), 1);
  } else {
    unsetenv("JACK_DEFAULT_SERVER");
  }
}

}  // namespace

// Takes the first fixed name no live server holds (another run of this build's tests
// may hold one); a jackd that ends before it answers leaves the name to the next try.
JackServer::JackServer() {
  std::string failures;
  for (int i = 0; i < kServerNames && !server_; i++) {
    const std::string name = serverName(i);
    if (serverAnswers(name)) continue;
    ProcessOptions options;
    options.argv = {"jackd", "-n", name, "-d", "dummy", "-r", "48000", "-p", "128"};
    auto server = std::make_unique<ChildProcess>(options);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (!serverAnswers(name)) {
      if (!server->running() || Clock::now() > deadline) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (server->running() && serverAnswers(name)) {
      name_ = name;
      server_ = std::move(server);
    } else {
      server->stop(std::chrono::seconds(5));
      failures += "jackd -n " + name + " did not come up; it wrote:\n" + server->out() + server->err();
    }
  }
  if (!server_) throw std::runtime_error(failures.empty() ? "every test server name is taken" : failures);
  if (const char* previous = std::getenv("JACK_DEFAULT_SERVER")) previousDefault_ = previous;
  setDefaultServer(name_);
}

JackServer::~JackServer() {
  server_->stop(std::chrono::seconds(5));
  removeLeftovers(name_);
  setDefaultServer(previousDefault_);
}

JackMidiSender::JackMidiSender(const std::string& clientName, std::size_t messagesPerPeriod)
    : messagesPerPeriod_(messagesPerPeriod) {
  jack_status_t status;
  client_ = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
  if (client_ == nullptr) throw std::runtime_error("JackMidiSender: no JACK server answers");
  port_ = jack_port_register(client_, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (port_ == nullptr || jack_set_process_callback(client_, process, this) != 0 ||
      jack_set_xrun_callback(client_, onXrun, this) != 0 || jack_activate(client_) != 0) {
    jack_client_close(client_);
    throw std::runtime_error("JackMidiSender: cannot make the output port");
  }
  portName_ = jack_port_name(port_);
}

JackMidiSender::~JackMidiSender() { jack_client_close(client_); }

void JackMidiSender::send(std::vector<unsigned char> message) {
  std::lock_guard<std::mutex> lock(mutex_);
  pending_.push_back(std::move(message));
}

bool JackMidiSender::waitUntilWritten(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return written_.wait_for(lock, timeout, [this] { return pending_.empty(); });
}

int JackMidiSender::onXrun(void* self) {
  ++static_cast<JackMidiSender*>(self)->xruns_;
  return 0;
}

// JACK's real-time thread, once per period. The buffer must be cleared every period,
// even when the queue is busy (a send() holds the lock): then it waits for the next.
int JackMidiSender::process(jack_nframes_t frames, void* arg) {
  auto* self = static_cast<JackMidiSender*>(arg);
  void* buffer = jack_port_get_buffer(self->port_, frames);
  jack_midi_clear_buffer(buffer);
  std::unique_lock<std::mutex> lock(self->mutex_, std::try_to_lock);
  if (!lock.owns_lock()) return 0;
  for (std::size_t n = 0; n < self->messagesPerPeriod_ && !self->pending_.empty(); ++n) {
    const std::vector<unsigned char>& message = self->pending_.front();
    if (jack_midi_event_write(buffer, 0, message.data(), message.size()) != 0) break;  // full
    self->pending_.pop_front();
  }
  if (self->pending_.empty()) self->written_.notify_all();
  return 0;
}
