#include "ofxOMXPrimingGate.h"
#include <algorithm>

ofxOMXPrimingGate& ofxOMXPrimingGate::get() {
  static ofxOMXPrimingGate* const gate = new ofxOMXPrimingGate;
  return *gate;
}

bool ofxOMXPrimingGate::enter(const void* who, std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto mine = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& w) { return w.first == who; });
  // A clip woken for its turn goes first; any other waits behind those already waiting.
  if (!busy_ && (waiting_.empty() || mine == waiting_.begin())) {
    if (mine != waiting_.end()) waiting_.erase(mine);
    busy_ = true;
    return true;
  }
  if (mine == waiting_.end()) waiting_.emplace_back(who, std::move(wake));
  return false;
}

// Waiters are woken holding the gate's lock, so that once forget() returns no wake of
// that waiter is under way (the waiter may be gone). A wake takes only its own player's
// lock, and no player holds that lock while it calls the gate.
void ofxOMXPrimingGate::leave() {
  std::lock_guard<std::mutex> lock(mutex_);
  busy_ = false;
  if (!waiting_.empty()) waiting_.front().second();
}

void ofxOMXPrimingGate::forget(const void* who) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto mine = std::find_if(waiting_.begin(), waiting_.end(), [&](const auto& w) { return w.first == who; });
  if (mine == waiting_.end()) return;
  const bool wasFirst = mine == waiting_.begin();
  waiting_.erase(mine);
  // The first in line may have been woken already and now never comes: the next one is
  // woken in its place.
  if (wasFirst && !busy_ && !waiting_.empty()) waiting_.front().second();
}
