#pragma once
// One clip primes at a time, process-wide: a mix opens up to fifty clips at once, and
// fifty first decodes side by side would hold up the clips it plays. A clip that finds
// the gate taken goes on with its other work and is woken, in turn, when it frees.
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

class ofxOMXPrimingGate {
public:
  // Never destroyed, so that a player closed during the program's exit still finds it.
  static ofxOMXPrimingGate& get();

  // True when who may prime now (it calls leave() once done); false when another clip
  // primes, and then wake is called, on whatever thread frees the gate, once who's turn
  // comes (who then asks again).
  bool enter(const void* who, std::function<void()> wake);
  void leave();
  // who waits no more (it was closed, or primed another way).
  void forget(const void* who);

private:
  std::mutex mutex_;
  bool busy_ = false;
  std::vector<std::pair<const void*, std::function<void()>>> waiting_;
};
