#pragma once
// Hands the messages of one MIDI input to its listeners, on a thread of its own.
//
// The MIDI system calls push() on its own thread (JACK's real-time thread, or RtMidi's
// ALSA thread). That thread must never wait for a listener: closing a port waits for
// it, and a listener that waited for the main thread (which may be closing the port)
// would then deadlock. So push() only queues the raw bytes, and the delivery thread
// parses them and calls every listener, one message at a time, in arrival order.
//
// Messages belong to a connection (one opening of a port). Once end() has been called
// the connection's queued and later messages are dropped, and waitForCalls() returns
// when the listener call under way (if any) has returned, so that after closing a port
// no listener call for it runs any more. removeListener() gives the same guarantee.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

class ofxMidiListener;

class ofxMidiDelivery {
public:
  // Counts deliveries (one message handed to every listener); see end() and
  // waitForCalls().
  using CallCount = std::uint64_t;

  ofxMidiDelivery();
  // Stops and joins the delivery thread. Must not run on it (from a listener).
  ~ofxMidiDelivery();
  ofxMidiDelivery(const ofxMidiDelivery&) = delete;
  ofxMidiDelivery& operator=(const ofxMidiDelivery&) = delete;

  // Starts a connection whose messages come from port `port`, ending any other, and
  // returns its id for push().
  std::uint64_t begin(int port);
  // Ends the current connection: its queued messages are dropped and later ones
  // refused. Returns the deliveries started so far, for waitForCalls().
  CallCount end();
  // Waits until the first `started` deliveries have ended. Returns at once on the
  // delivery thread itself, where the delivery under way is the caller's own.
  void waitForCalls(CallCount started);

  // Called by the MIDI system's thread for each message of connection `connection`.
  void push(std::uint64_t connection, const std::vector<unsigned char>& bytes, double deltatime);

  // A listener is called once per message however often it is added.
  void addListener(ofxMidiListener* listener);
  // When this returns, the listener is not being called and will not be called again
  // (except when called by that listener itself, from the delivery thread).
  void removeListener(ofxMidiListener* listener);

private:
  struct Pending {
    std::vector<unsigned char> bytes;
    double deltatime;
    int port;
  };

  void run();
  bool onDeliveryThread() const;
  void deliver(const Pending& pending, const std::vector<ofxMidiListener*>& listeners);

  std::mutex mutex_;
  std::condition_variable arrived_;     // a message was queued, or stopping_
  std::condition_variable callsEnded_;  // finished_ grew
  std::deque<Pending> queue_;
  std::vector<ofxMidiListener*> listeners_;
  std::uint64_t current_ = 0;  // id of the connection accepted, 0 for none
  std::uint64_t lastId_ = 0;
  int port_ = -1;
  CallCount started_ = 0;   // messages taken from the queue for delivery
  CallCount finished_ = 0;  // of those, the ones whose listener calls have all returned
  bool stopping_ = false;
  std::thread thread_;  // last: starts once everything above exists
};
