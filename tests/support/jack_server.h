#pragma once
// JACK for MIDI tests: a private server, and a client that sends MIDI bytes to it.
//
// Every JACK client made on a server must be closed before that server stops: libjack
// crashes when a client of a vanished server is closed.
#include <jack/jack.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include "process.h"

// jackd on the dummy driver (48 kHz, 128-frame periods, no sound hardware) under one
// of a few fixed names that no other server is using. While it runs, JACK_DEFAULT_SERVER names it in this process's
// environment, so the test's JACK clients and the child processes it starts talk to
// it; the variable gets its former value back when the server is stopped (by its pid)
// as the object goes away.
class JackServer {
public:
  // Throws std::runtime_error when the server does not answer within 20 s.
  JackServer();
  ~JackServer();
  JackServer(const JackServer&) = delete;
  JackServer& operator=(const JackServer&) = delete;

  // The server's name, the JACK_DEFAULT_SERVER value for a child process.
  const std::string& name() const { return name_; }

private:
  std::string name_;
  std::optional<std::string> previousDefault_;
  std::unique_ptr<ChildProcess> server_;
};

// A client of the default server with one MIDI output port. It writes whole messages in
// the order sent, at most `messagesPerPeriod` a period (the default, 32 a period of
// 128 frames, is 12000 a second: four times what a MIDI cable carries, yet little
// enough that a receiver slowed by a sanitizer keeps up), and keeps the rest for the
// next periods, so a burst leaves it whole (RtMidi's JACK output silently drops what
// does not fit in its ring buffer).
// Two things JACK itself does that a test must allow for: a new connection to the port
// carries messages only from the period after it was made (JACK changes its graph
// between periods), and an xrun (below) loses a period's messages.
class JackMidiSender {
public:
  // Throws std::runtime_error when no server answers or the port cannot be made.
  explicit JackMidiSender(const std::string& clientName, std::size_t messagesPerPeriod = 32);
  ~JackMidiSender();
  JackMidiSender(const JackMidiSender&) = delete;
  JackMidiSender& operator=(const JackMidiSender&) = delete;

  // The port's full name, as port lists show it ("client:out").
  const std::string& portName() const { return portName_; }

  void send(std::vector<unsigned char> message);
  // Waits at most `timeout` until everything sent so far has been written to the port.
  bool waitUntilWritten(std::chrono::milliseconds timeout);

  // The server's xruns seen so far: periods in which some client did not finish in
  // time. JACK drops the MIDI of such a period for the late client, so a test that
  // must see every message can only judge a burst during which this did not change.
  int xruns() const { return xruns_; }

private:
  static int process(jack_nframes_t frames, void* self);
  static int onXrun(void* self);

  const std::size_t messagesPerPeriod_;
  jack_client_t* client_ = nullptr;
  jack_port_t* port_ = nullptr;
  std::string portName_;
  std::mutex mutex_;
  std::condition_variable written_;
  std::deque<std::vector<unsigned char>> pending_;
  std::atomic<int> xruns_{0};
};
