// The MIDI input over a real JACK server (the dummy driver): port listing, opening by
// index, whole and ordered delivery on the kit's own thread, message filtering, and
// stopping delivery while messages flow.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include "eventually.h"
#include "jack_server.h"
#include "ofxMidi.h"

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;

// The port's index in the kit's list once it shows there, or -1.
int waitForPort(const std::string& name) {
  int index = -1;
  eventually([&] { return (index = indexOf(ofxMidiIn::getPortList(), name)) >= 0; });
  return index;
}

// Pings tell a test that a connection carries messages (see pingThrough). Each is a
// song position pointer, a kind no test checks, holding a number of its own.
Bytes ping(int number) { return {0xF2, static_cast<unsigned char>(number & 0x7F), static_cast<unsigned char>(number >> 7)}; }
bool isPing(const Bytes& bytes) { return bytes.size() == 3 && bytes[0] == 0xF2; }
int pingNumber(const Bytes& bytes) { return bytes[1] | (bytes[2] << 7); }

// Keeps every message that reaches it, apart from pings, of which it keeps the count
// and the last number, and the threads it was called on.
class Recorder : public ofxMidiListener {
public:
  void newMidiMessage(ofxMidiMessage& message) override {
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.insert(std::this_thread::get_id());
    if (isPing(message.bytes)) {
      ++pings_;
      lastPing_ = pingNumber(message.bytes);
    } else {
      messages_.push_back(message);
    }
  }
  // The messages kept so far, which are forgotten.
  std::vector<ofxMidiMessage> take() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(messages_, {});
  }
  int pings() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pings_;
  }
  int lastPing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastPing_;
  }
  std::set<std::thread::id> threads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<ofxMidiMessage> messages_;
  int pings_ = 0;
  int lastPing_ = -1;
  std::set<std::thread::id> threads_;
};

// Pings until one of the pings sent here has reached every recorder. After an
// openPort this tells that JACK's graph has taken the connection in; after other
// messages, that they have all arrived, since a connection delivers in order.
bool pingThrough(JackMidiSender& sender, const std::vector<Recorder*>& recorders) {
  static int nextPing = 0;  // 14 bits are plenty for one test run
  const int first = nextPing;
  return eventually([&] {
    bool heard = true;
    for (const Recorder* recorder : recorders) heard = heard && recorder->lastPing() >= first;
    if (!heard) sender.send(ping(nextPing++));
    return heard;
  });
}

// Sends `messages` and returns what each recorder received of them. JACK drops a period
// of messages for a client that was late (an xrun): on a busy machine that can happen
// during any exchange and says nothing of the kit, so an exchange that met one is
// made again.
std::vector<std::vector<ofxMidiMessage>> exchange(JackMidiSender& sender, const std::vector<Bytes>& messages,
                                                  const std::vector<Recorder*>& recorders) {
  constexpr int kTries = 20;  // a loaded machine may meet an xrun in several exchanges in a row
  for (int attempt = 0; attempt < kTries; ++attempt) {
    const int xruns = sender.xruns();
    for (const Bytes& message : messages) sender.send(message);
    if (!pingThrough(sender, recorders)) break;
    std::vector<std::vector<ofxMidiMessage>> received;
    for (Recorder* recorder : recorders) received.push_back(recorder->take());
    if (sender.xruns() == xruns) return received;
  }
  ADD_FAILURE() << "no exchange went through without an xrun";
  return std::vector<std::vector<ofxMidiMessage>>(recorders.size());
}

std::vector<Bytes> bytesOf(const std::vector<ofxMidiMessage>& messages) {
  std::vector<Bytes> bytes;
  for (const ofxMidiMessage& message : messages) bytes.push_back(message.bytes);
  return bytes;
}

// Every kind of message a controller sends, system exclusive of varying lengths among
// them, with running values so that a lost, repeated or reordered message shows.
std::vector<Bytes> variedBurst(int count) {
  std::vector<Bytes> burst;
  for (int i = 0; i < count; ++i) {
    const auto low = static_cast<unsigned char>(i % 128);
    const auto high = static_cast<unsigned char>((i / 128) % 128);
    const auto channel = static_cast<unsigned char>(i % 16);
    switch (i % 9) {
      case 0: burst.push_back({static_cast<unsigned char>(0x90 | channel), low, 100}); break;
      case 1: burst.push_back({static_cast<unsigned char>(0x80 | channel), low, high}); break;
      case 2: burst.push_back({static_cast<unsigned char>(0xB0 | channel), high, low}); break;
      case 3: burst.push_back({static_cast<unsigned char>(0xC0 | channel), low}); break;
      case 4: burst.push_back({static_cast<unsigned char>(0xE0 | channel), low, high}); break;
      case 5: burst.push_back({0xF8}); break;
      case 6: burst.push_back({0xFE}); break;
      case 7: burst.push_back({static_cast<unsigned char>(0xA0 | channel), low, high}); break;
      default: {
        Bytes sysex = {0xF0, 0x7D, low, high};
        sysex.resize(4 + static_cast<size_t>(i % 37), low);
        sysex.push_back(0xF7);
        burst.push_back(sysex);
      }
    }
  }
  return burst;
}

// Each test has its own server; JACK clients made in a test are gone before it stops.
class MidiInputOverJack : public ::testing::Test {
protected:
  JackServer server_;
  JackMidiSender keys_{"corvanel-keys"};
};

TEST_F(MidiInputOverJack, PortListFollowsTheServersPorts) {
  ASSERT_GE(waitForPort(keys_.portName()), 0);
  auto pads = std::make_unique<JackMidiSender>("corvanel-pads");
  const std::string padsName = pads->portName();
  ASSERT_GE(waitForPort(padsName), 0);
  EXPECT_EQ(ofxMidiIn::getNumPorts(), static_cast<int>(ofxMidiIn::getPortList().size()));

  pads.reset();
  EXPECT_TRUE(eventually([&] { return indexOf(ofxMidiIn::getPortList(), padsName) < 0; }));
  EXPECT_GE(indexOf(ofxMidiIn::getPortList(), keys_.portName()), 0);
}

// A message written by another port before the exchange would arrive first if that
// port were connected too.
TEST_F(MidiInputOverJack, OpensThePortAtItsListedIndexAndOnlyThatOne) {
  JackMidiSender pads("corvanel-pads");
  const int keys = waitForPort(keys_.portName());
  const int padsIndex = waitForPort(pads.portName());
  ASSERT_GE(keys, 0);
  ASSERT_GE(padsIndex, 0);
  Recorder recorder;
  ofxMidiIn input;
  input.addListener(&recorder);

  ASSERT_TRUE(input.openPort(padsIndex));
  EXPECT_TRUE(input.isOpen());
  EXPECT_EQ(input.getPort(), padsIndex);
  ASSERT_TRUE(pingThrough(pads, {&recorder}));
  keys_.send({0x90, 1, 1});
  ASSERT_TRUE(keys_.waitUntilWritten(kPatience));
  std::vector<ofxMidiMessage> received = exchange(pads, {{0x90, 2, 2}}, {&recorder})[0];
  EXPECT_EQ(bytesOf(received), (std::vector<Bytes>{{0x90, 2, 2}}));
  for (const ofxMidiMessage& message : received) EXPECT_EQ(message.portNum, padsIndex);

  // Opening another port leaves the first one.
  ASSERT_TRUE(input.openPort(keys));
  EXPECT_EQ(input.getPort(), keys);
  ASSERT_TRUE(pingThrough(keys_, {&recorder}));
  pads.send({0x90, 3, 3});
  ASSERT_TRUE(pads.waitUntilWritten(kPatience));
  EXPECT_EQ(bytesOf(exchange(keys_, {{0x90, 4, 4}}, {&recorder})[0]), (std::vector<Bytes>{{0x90, 4, 4}}));

  // Reopening the port already open works.
  ASSERT_TRUE(input.openPort(keys));
  EXPECT_EQ(input.getPort(), keys);
  ASSERT_TRUE(pingThrough(keys_, {&recorder}));
  EXPECT_EQ(bytesOf(exchange(keys_, {{0x90, 5, 5}}, {&recorder})[0]), (std::vector<Bytes>{{0x90, 5, 5}}));
}

TEST_F(MidiInputOverJack, BurstArrivesWholeAndInOrderOnTheKitsThread) {
  const int keys = waitForPort(keys_.portName());
  ASSERT_GE(keys, 0);
  Recorder addedTwice;
  Recorder addedOnce;
  ofxMidiIn input;
  input.ignoreTypes(false, false, false);
  input.addListener(&addedTwice);
  input.addListener(&addedTwice);
  input.addListener(&addedOnce);
  ASSERT_TRUE(input.openPort(keys));
  ASSERT_TRUE(pingThrough(keys_, {&addedTwice, &addedOnce}));

  const std::vector<Bytes> burst = variedBurst(2000);
  const std::vector<std::vector<ofxMidiMessage>> received = exchange(keys_, burst, {&addedTwice, &addedOnce});
  for (size_t r = 0; r < received.size(); ++r) {
    SCOPED_TRACE(r == 0 ? "listener added twice" : "listener added once");
    ASSERT_EQ(received[r].size(), burst.size());
    for (size_t i = 0; i < burst.size(); ++i) {
      ASSERT_EQ(received[r][i].bytes, burst[i]) << "message " << i;
      ASSERT_EQ(received[r][i].portNum, keys) << "message " << i;
    }
  }
  for (const Recorder* recorder : {&addedTwice, &addedOnce}) {
    const std::set<std::thread::id> threads = recorder->threads();
    EXPECT_FALSE(threads.empty());
    EXPECT_EQ(threads.count(std::this_thread::get_id()), 0u);
  }
}

TEST_F(MidiInputOverJack, IgnoreTypesDropsTheKindsAskedFor) {
  const Bytes sysex = {0xF0, 0x7D, 0x01, 0x02, 0xF7}, clock = {0xF8}, sensing = {0xFE}, note = {0x90, 60, 100};
  struct Round {
    const char* name;
    std::optional<std::vector<bool>> ignore;  // none: as constructed
    std::vector<Bytes> expected;
  };
  const std::vector<Round> rounds = {
      {"as constructed", std::nullopt, {note}},
      {"none", std::vector<bool>{false, false, false}, {sysex, clock, sensing, note}},
      {"sysex", std::vector<bool>{true, false, false}, {clock, sensing, note}},
      {"timing", std::vector<bool>{false, true, false}, {sysex, sensing, note}},
      {"sensing", std::vector<bool>{false, false, true}, {sysex, clock, note}},
      {"all", std::vector<bool>{true, true, true}, {note}},
  };
  const int keys = waitForPort(keys_.portName());
  ASSERT_GE(keys, 0);
  Recorder recorder;
  ofxMidiIn input;
  input.addListener(&recorder);
  ASSERT_TRUE(input.openPort(keys));
  ASSERT_TRUE(pingThrough(keys_, {&recorder}));

  for (const Round& round : rounds) {
    SCOPED_TRACE(round.name);
    if (round.ignore) input.ignoreTypes((*round.ignore)[0], (*round.ignore)[1], (*round.ignore)[2]);
    EXPECT_EQ(bytesOf(exchange(keys_, {sysex, clock, sensing, note}, {&recorder})[0]), round.expected);
  }
}

// A controller that leaves its system-exclusive message open: the messages after it
// still arrive as themselves.
TEST_F(MidiInputOverJack, AnUnterminatedSysexLeavesTheInputHearing) {
  const Bytes note = {0x90, 60, 100}, clock = {0xF8};
  struct Case {
    const char* name;
    std::vector<Bytes> sent, expected;
  };
  const std::vector<Case> cases = {
      {"a note after it", {{0xF0, 0x01}, note, note}, {note, note}},
      {"a sysex after it", {{0xF0, 0x01}, {0xF0, 0x02, 0xF7}}, {{0xF0, 0x02, 0xF7}}},
      {"one sysex over two events, a clock inside", {{0xF0, 1, 2}, clock, {3, 0xF7}, note},
       {clock, {0xF0, 1, 2, 3, 0xF7}, note}},
  };
  const int keys = waitForPort(keys_.portName());
  ASSERT_GE(keys, 0);
  Recorder recorder;
  ofxMidiIn input;
  input.ignoreTypes(false, false, false);
  input.addListener(&recorder);
  ASSERT_TRUE(input.openPort(keys));
  ASSERT_TRUE(pingThrough(keys_, {&recorder}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<ofxMidiMessage> received = exchange(keys_, c.sent, {&recorder})[0];
    EXPECT_EQ(bytesOf(received), c.expected);
    if (!received.empty() && received.back().bytes == note) {
      EXPECT_EQ(received.back().status, MIDI_NOTE_ON);
      EXPECT_EQ(received.back().pitch, 60);
    }
  }
}

TEST_F(MidiInputOverJack, OpeningAPortNotPresentFailsAndLeavesNoneOpen) {
  const int keys = waitForPort(keys_.portName());
  ASSERT_GE(keys, 0);
  const auto count = static_cast<unsigned int>(ofxMidiIn::getNumPorts());
  Recorder recorder;
  ofxMidiIn input;
  input.addListener(&recorder);

  for (unsigned int missing : {count, count + 1, static_cast<unsigned int>(-1)}) {
    SCOPED_TRACE(missing);
    ASSERT_TRUE(input.openPort(keys));
    EXPECT_FALSE(input.openPort(missing));
    EXPECT_FALSE(input.isOpen());
    EXPECT_EQ(input.getPort(), -1);
  }

  // The port that was open before the failed attempt delivers nothing any more: a
  // second input on it hears what would have reached the first.
  Recorder witness;
  ofxMidiIn second;
  second.addListener(&witness);
  ASSERT_TRUE(second.openPort(keys));
  ASSERT_TRUE(pingThrough(keys_, {&witness}));
  EXPECT_EQ(bytesOf(exchange(keys_, {{0x90, 1, 1}}, {&witness})[0]), (std::vector<Bytes>{{0x90, 1, 1}}));
  EXPECT_TRUE(recorder.take().empty());
  EXPECT_EQ(recorder.pings(), 0);
}

// Slow on purpose, so that messages queue up behind it; one call, the 20th, lasts
// long enough for the test to stop delivery while that call is under way. Notes calls
// that start once the test has seen delivery stop.
class SlowListener : public ofxMidiListener {
public:
  void newMidiMessage(ofxMidiMessage&) override {
    if (stopped) ++lateCalls;
    inside = true;
    if (++calls == 20) {
      holding = true;
      std::this_thread::sleep_for(100ms);
    } else {
      std::this_thread::sleep_for(200us);
    }
    inside = false;
  }
  std::atomic<bool> stopped{false};
  std::atomic<bool> holding{false};
  std::atomic<bool> inside{false};
  std::atomic<int> calls{0};
  std::atomic<int> lateCalls{0};
};

TEST_F(MidiInputOverJack, StoppingDeliveryWhileABurstFlowsEndsTheCallsAtOnce) {
  JackMidiSender drip("corvanel-drip", 16);  // 16 messages a period: the burst lasts
  const int index = waitForPort(drip.portName());
  ASSERT_GE(index, 0);
  using Stop = std::function<void(std::unique_ptr<ofxMidiIn>&, SlowListener&)>;
  const std::vector<std::pair<const char*, Stop>> stops = {
      {"closePort", [](auto& input, auto&) { input->closePort(); }},
      {"removeListener", [](auto& input, auto& listener) { input->removeListener(&listener); }},
      {"destruction", [](auto& input, auto&) { input.reset(); }},
  };

  for (const auto& [name, stop] : stops) {
    SCOPED_TRACE(name);
    SlowListener listener;
    auto input = std::make_unique<ofxMidiIn>();
    input->addListener(&listener);
    ASSERT_TRUE(input->openPort(index));
    for (int i = 0; i < 2000; ++i) drip.send({0x90, static_cast<unsigned char>(i % 128), 100});
    ASSERT_TRUE(eventually([&] { return listener.holding.load(); }));

    stop(input, listener);
    EXPECT_FALSE(listener.inside);
    listener.stopped = true;
    ASSERT_TRUE(drip.waitUntilWritten(kPatience));  // the rest of the burst has gone by
    EXPECT_EQ(listener.lateCalls, 0);
    input.reset();
  }
}

// The kit keeps the clients of a server that has gone (libjack cannot close them), so a
// port open when its server stops is left however the input lets go of it, and the
// input then works on the next server. The server is stopped straight after its last
// port goes, before libjack's own thread may have seen it go.
TEST(MidiInputServerGone, ThePortOpenWhenTheServerStopsIsLeftAndTheNextServerServes) {
  using LetGo = std::function<void(std::unique_ptr<ofxMidiIn>&)>;
  const std::vector<std::pair<const char*, LetGo>> ways = {
      {"closePort", [](auto& input) { input->closePort(); }},
      {"destruction", [](auto& input) { input = std::make_unique<ofxMidiIn>(); }},
      {"openPort on the next server", [](auto&) {}},
  };
  for (const auto& [name, letGo] : ways) {
    SCOPED_TRACE(name);
    auto input = std::make_unique<ofxMidiIn>();
    {
      auto server = std::make_unique<JackServer>();
      auto keys = std::make_unique<JackMidiSender>("corvanel-keys");
      const int index = waitForPort(keys->portName());
      ASSERT_GE(index, 0);
      ASSERT_TRUE(input->openPort(index));
      keys.reset();  // a client of ours would crash libjack if closed after the server went
      server.reset();
    }
    letGo(input);
    EXPECT_TRUE(eventually([] { return ofxMidiIn::getNumPorts() == 0; }));

    JackServer next;
    JackMidiSender pads("corvanel-pads");
    const int index = waitForPort(pads.portName());
    ASSERT_GE(index, 0);
    Recorder recorder;
    input->addListener(&recorder);
    ASSERT_TRUE(input->openPort(index));
    ASSERT_TRUE(pingThrough(pads, {&recorder}));
    EXPECT_EQ(bytesOf(exchange(pads, {{0x90, 7, 7}}, {&recorder})[0]), (std::vector<Bytes>{{0x90, 7, 7}}));
    input.reset();  // before the server it talks to
  }
}

// A port kept open that goes (its client ends, or the whole server stops) is opened
// again by its name once it is listed again, wherever it then stands in the list, and
// delivers to the same listener; another port that came meanwhile is not opened.
TEST(MidiInputReopening, AKeptPortThatGoesIsOpenedAgainByItsNameAndDeliversAgain) {
  for (const bool serverToo : {false, true}) {
    SCOPED_TRACE(serverToo ? "the server restarts" : "its client restarts");
    auto server = std::make_unique<JackServer>();
    auto keys = std::make_unique<JackMidiSender>("corvanel-keys");
    auto input = std::make_unique<ofxMidiIn>();
    Recorder recorder;
    input->addListener(&recorder);
    ASSERT_TRUE(input->openPort(waitForPort(keys->portName())));
    const std::string name = keys->portName();
    EXPECT_EQ(input->getName(), name);
    input->setReopening(true);
    ASSERT_TRUE(pingThrough(*keys, {&recorder}));

    keys.reset();
    if (serverToo) {
      server.reset();
      server = std::make_unique<JackServer>();
    }
    auto pads = std::make_unique<JackMidiSender>("corvanel-pads");  // listed before the keys now
    ASSERT_EQ(waitForPort(pads->portName()), 0);
    keys = std::make_unique<JackMidiSender>("corvanel-keys");
    ASSERT_EQ(keys->portName(), name);
    EXPECT_TRUE(eventually([&] { return input->getReopenCount() == 1; }));
    EXPECT_EQ(input->getName(), name);
    EXPECT_EQ(input->getPort(), 1);
    ASSERT_TRUE(pingThrough(*keys, {&recorder}));
    pads->send({0x90, 9, 9});
    ASSERT_TRUE(pads->waitUntilWritten(kPatience));
    EXPECT_EQ(bytesOf(exchange(*keys, {{0x90, 7, 7}}, {&recorder})[0]), (std::vector<Bytes>{{0x90, 7, 7}}));
    EXPECT_EQ(input->getReopenCount(), 1u);
    input.reset();  // before the server it talks to
  }
}

}  // namespace
