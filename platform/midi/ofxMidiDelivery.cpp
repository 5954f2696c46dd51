/*
 * Runs one delivery thread from construction to destruction: push() files raw bytes under the
 * current connection id, run() takes them one at a time, copies the listener list and calls it
 * without the lock, and the started_ and finished_ counters let end(), waitForCalls() and
 * removeListener() wait for deliveries begun before them. begin() and end() both clear the queue,
 * so messages already queued for one connection are not delivered under the next.
 */
#include "ofxMidiDelivery.h"
#include <algorithm>
#include <exception>
#include "ofLog.h"
#include "ofxMidiIn.h"

ofxMidiDelivery::ofxMidiDelivery() : thread_(&ofxMidiDelivery::run, this) {}

ofxMidiDelivery::~ofxMidiDelivery() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  arrived_.notify_one();
  thread_.join();
}

std::uint64_t ofxMidiDelivery::begin(int port) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.clear();
  // Ids start at 1 and only grow, so a push after end() (id 0 current) or from an older client
  // (say id 1 after a second begin made 2) returns at once.
  current_ = ++lastId_;
  port_ = port;
  return current_;
}

ofxMidiDelivery::CallCount ofxMidiDelivery::end() {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_.clear();
  current_ = 0;
  port_ = -1;
  // A message of this connection still being delivered was taken from the queue before now, so
  // this count covers it.
  return started_;
}

bool ofxMidiDelivery::onDeliveryThread() const { return std::this_thread::get_id() == thread_.get_id(); }

void ofxMidiDelivery::waitForCalls(CallCount started) {
  // Waiting here would wait for the caller's own delivery, which could never finish.
  if (onDeliveryThread()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  callsEnded_.wait(lock, [&] { return finished_ >= started; });
}

void ofxMidiDelivery::push(std::uint64_t connection, const std::vector<unsigned char>& bytes, double deltatime) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (connection != current_) return;
    queue_.push_back(Pending{bytes, deltatime, port_});
  }
  arrived_.notify_one();
}

void ofxMidiDelivery::addListener(ofxMidiListener* listener) {
  if (listener == nullptr) return;
  std::lock_guard<std::mutex> lock(mutex_);
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) listeners_.push_back(listener);
}

void ofxMidiDelivery::removeListener(ofxMidiListener* listener) {
  std::unique_lock<std::mutex> lock(mutex_);
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
  // A delivery started before the removal may still be calling the listener; the
  // ones after it no longer know it.
  if (onDeliveryThread()) return;
  const CallCount started = started_;
  callsEnded_.wait(lock, [&] { return finished_ >= started; });
}

void ofxMidiDelivery::run() {
  std::vector<ofxMidiListener*> listeners;  // the listeners of the delivery under way
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    arrived_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Messages still queued are dropped.
    if (stopping_) return;
    const Pending pending = std::move(queue_.front());
    queue_.pop_front();
    // Copied under the lock so that listeners may be added or removed while the calls run
    // unlocked.
    listeners.assign(listeners_.begin(), listeners_.end());
    ++started_;
    lock.unlock();
    deliver(pending, listeners);
    lock.lock();
    // One thread raises both counters in turn, so finished_ >= n means the first n deliveries have
    // all returned.
    ++finished_;
    callsEnded_.notify_all();
  }
}

void ofxMidiDelivery::deliver(const Pending& pending, const std::vector<ofxMidiListener*>& listeners) {
  try {
    ofxMidiMessage message(pending.bytes);
    message.deltatime = pending.deltatime;
    message.portNum = pending.port;
    for (ofxMidiListener* listener : listeners) listener->newMidiMessage(message);
  } catch (const std::exception& e) {
    // Keeps the input alive: an exception leaving this thread would end the program.
    ofLogError("ofxMidiIn") << "a MIDI message was lost: " << e.what();
  }
}
