// The live mix steered by notes from a real MIDI port: a private JACK server (dummy
// driver), an output port of the test's own and a mapping file written by the test,
// while the whole program runs on the test driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app_harness.h"
#include "clips.h"
#include "eventually.h"
#include "jack_server.h"
#include "midiInput.h"
#include "mix.h"
#include "options.h"
#include "pixels.h"
#include "playlist.h"
#include "user_files.h"

namespace {

using namespace std::chrono_literals;

// Sees every message the MIDI kit hands to its listeners. Added after the application,
// it is called with a message once the application has queued it for the main thread.
class Arrivals : public ofxMidiListener {
public:
  void newMidiMessage(ofxMidiMessage& message) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      seen_.push_back(message.bytes);
    }
    arrived_.notify_all();
  }
  std::size_t count() {
    std::lock_guard<std::mutex> lock(mutex_);
    return seen_.size();
  }
  // Waits at most `timeout` until more than `count` messages have arrived.
  bool waitBeyond(std::size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return seen_.size() > count; });
  }
  std::vector<std::vector<unsigned char>> since(std::size_t first) {
    std::lock_guard<std::mutex> lock(mutex_);
    return {seen_.begin() + static_cast<long>(std::min(first, seen_.size())), seen_.end()};
  }

private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::vector<unsigned char>> seen_;
};

class MixMidi : public AppHarness {
protected:
  void SetUp() override {}  // the program starts once the port is listed and the file written
  void TearDown() override {
    stop();
    sender.reset();
  }

  // Sends the message until done() holds: JACK carries a new connection's messages from
  // its next period on and drops a period in which a client runs late.
  bool sendUntil(std::vector<unsigned char> message, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 10; attempt++) {
      sender->send(message);
      if (!sender->waitUntilWritten(kPatience)) return false;
      if (eventually(
              [&] {
                driver->frame();
                return done();
              },
              1s))
        return true;
    }
    return false;
  }

  // The program as `a` (in place of a plain ofApp) on the test driver.
  void startApp(ofApp* a) {
    ofSetLogLevel(OF_LOG_SILENT);
    app = a;
    driver = std::make_unique<ofTestDriver>(app, WINDOW_WIDTH, WINDOW_HEIGHT);
  }
  // A sender, and the index of its port in the MIDI kit's list.
  int makeSender(std::size_t messagesPerPeriod = 32) {
    sender = std::make_unique<JackMidiSender>("mix-controller", messagesPerPeriod);
    int port = -1;
    eventually([&] { return (port = indexOf(ofxMidiIn::getPortList(), sender->portName())) >= 0; });
    return port;
  }
  // A playlist of these clips, mixed from the home screen on: MIX, Return, the clips open.
  void mix(const std::vector<std::string>& paths) {
    s_famille& f = app->playlist->familles[0];
    f.name = "midi";
    f.trackCount = static_cast<int>(paths.size());
    for (size_t i = 0; i < paths.size(); i++) f.trackList[i].path = paths[i];
    app->playlist->nbFamilles = 1;
    toHome();
    app->nextState = STATE_MIX;
    driver->frame();
    driver->key(OF_KEY_RETURN);
    driver->frame(3);
  }

  JackServer server;
  std::unique_ptr<JackMidiSender> sender;
  TestClips clips;
  Arrivals arrivals;  // outlives the application, which may call it until it goes
};

// The application with something a test runs once while a frame is being drawn: after
// the screens have drawn it and before the frame is read back and shown.
class AppDrawingWith : public ofApp {
public:
  void draw() override {
    ofApp::draw();
    if (duringDraw) {
      const std::function<void()> run = std::move(duringDraw);
      duringDraw = nullptr;
      run();
    }
  }
  std::function<void()> duringDraw;
};

TEST_F(MixMidi, ANoteSwitchesTheActiveLayersClipAndAnotherTogglesAnEffect) {
  sender = std::make_unique<JackMidiSender>("mix-controller");
  const std::string portName = sender->portName();
  ASSERT_TRUE(eventually([&] { return indexOf(ofxMidiIn::getPortList(), portName) >= 0; }));
  const int port = indexOf(ofxMidiIn::getPortList(), portName);
  // Track 2 on note 38, effect 1 (invert) on note 45; port `port`.
  std::vector<int> notes(20, 0);
  notes[1] = 38;
  notes[10] = 45;
  data.dir().write("userdata/midi.xml", midiMappingFile(port, notes));
  start();
  ASSERT_EQ(app->options->tracks[1]->pitch, 38);
  ASSERT_EQ(app->options->effects[0]->pitch, 45);

  mix({clips.solid("a.mp4", 160, 90, 8, 25, {200, 40, 40}), clips.solid("b.mp4", 160, 90, 8, 25, {40, 40, 200})});
  ASSERT_TRUE(app->mix->isRunning);
  EXPECT_EQ(app->midiIn.getPort(), port);
  ASSERT_TRUE(near(driver->rgb(640, 100), {200, 40, 40}));

  ASSERT_TRUE(sendUntil({0x90, 38, 100}, [&] { return app->mix->layers[0].trackIndex == 1; }));
  driver->frame();
  EXPECT_TRUE(near(driver->rgb(640, 100), {40, 40, 200}));
  ASSERT_TRUE(sendUntil({0x90, 45, 100}, [&] { return app->mix->layerEffects[0][EFFECT_INVERT].isOn == 1; }));
  driver->frame();
  EXPECT_TRUE(near(driver->rgb(640, 100), {215, 215, 55}));
  EXPECT_EQ(app->mix->selectedEffect, EFFECT_INVERT);
}

TEST_F(MixMidi, ANoteArrivingWhileAFrameIsDrawnShowsInTheNextFrame) {
  const int port = makeSender();
  ASSERT_GE(port, 0);
  auto* drawing = new AppDrawingWith();
  startApp(drawing);
  app->midiIn.addListener(&arrivals);
  app->options->tracks[1]->pitch = 38;
  app->options->effects[EFFECT_INVERT]->pitch = 45;
  app->options->midiChannel = port;
  mix({clips.solid("a.mp4", 160, 90, 8, 25, {200, 40, 40}), clips.solid("b.mp4", 160, 90, 8, 25, {40, 40, 200})});
  ASSERT_TRUE(app->mix->isRunning);
  ASSERT_TRUE(near(driver->rgb(640, 100), {200, 40, 40}));
  // The connection carries messages from JACK's next period on: a control change (which
  // acts on nothing) until it arrives.
  ASSERT_TRUE(sendUntil({0xB0, 1, 0}, [&] { return arrivals.count() > 0; }));

  struct Case {
    unsigned char note;
    int r, g, b;  // the colour the next frame shows
  } cases[] = {{38, 40, 40, 200}, {45, 215, 215, 55}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.note));
    const int trackBefore = app->mix->layers[0].trackIndex;
    const int invertBefore = app->mix->layerEffects[0][EFFECT_INVERT].isOn;
    const uint32_t before = driver->rgb(640, 100);
    bool arrived = false, unchangedInDraw = false;
    drawing->duringDraw = [&] {
      // JACK drops a period's messages when a client runs late: sent again then.
      const std::size_t count = arrivals.count();
      for (int attempt = 0; attempt < 10 && !arrived; attempt++) {
        sender->send({0x90, c.note, 100});
        arrived = arrivals.waitBeyond(count, 2s);
      }
      unchangedInDraw = app->mix->layers[0].trackIndex == trackBefore &&
                        app->mix->layerEffects[0][EFFECT_INVERT].isOn == invertBefore;
    };
    driver->frame();  // frame n: the note arrives while it is drawn
    ASSERT_TRUE(arrived);
    EXPECT_TRUE(unchangedInDraw) << "the note acted while the frame was drawn";
    EXPECT_TRUE(near(driver->rgb(640, 100), {static_cast<int>(before >> 16 & 0xFF), static_cast<int>(before >> 8 & 0xFF),
                                             static_cast<int>(before & 0xFF)}));
    driver->frame();  // frame n + 1
    EXPECT_TRUE(near(driver->rgb(640, 100), {c.r, c.g, c.b}));
  }
}

// What the notes of the flood test do, counted from their bytes as the mix's mapping
// rows say: clips stepped on the active layer, the active layer swapped, effects selected
// and toggled, blend modes chosen. Only note-ons of a velocity above 0 act.
struct FloodCount {
  static constexpr int kClips = 7;
  static constexpr unsigned char kPrevious = 50, kNext = 51, kLayer = 52, kEffect0 = 60, kBlend0 = 70;

  void take(const std::vector<unsigned char>& m) {
    if (m.size() != 3 || (m[0] & 0xF0) != 0x90 || m[2] == 0) return;
    const int n = m[1];
    if (n == kNext) clip[layer] = (clip[layer] + 1) % kClips;
    if (n == kPrevious) clip[layer] = (clip[layer] + kClips - 1) % kClips;
    if (n == kLayer) layer = 1 - layer;
    if (n >= kEffect0 && n < kEffect0 + EFFECT_COUNT) {
      selected = n - kEffect0;
      on[layer][selected] ^= 1;
    }
    if (n >= kBlend0 && n < kBlend0 + 7) blend = n - kBlend0 + 1;
  }
  ::testing::AssertionResult shownBy(const c_mix& mix) const {
    bool same = mix.activeLayer == layer && mix.layers[0].trackIndex == clip[0] && mix.layers[1].trackIndex == clip[1] &&
                mix.selectedEffect == selected && mix.blendMode == blend;
    for (int l = 0; l < 2; l++)
      for (int k = 0; k < EFFECT_COUNT; k++) same = same && mix.layerEffects[l][k].isOn == on[l][k];
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the mix: layer " << mix.activeLayer << ", clips " << mix.layers[0].trackIndex
                                         << " " << mix.layers[1].trackIndex << ", blend " << mix.blendMode
                                         << "; the notes: layer " << layer << ", clips " << clip[0] << " " << clip[1]
                                         << ", blend " << blend;
  }

  int layer = 0, clip[2] = {0, 0}, on[2][EFFECT_COUNT] = {}, selected = 0, blend = BLEND_SINGLE;
};

// Ten seconds of 10,125 messages a second (27 each JACK period) while mixing seven
// clips: notes of every kind of row on any channel, among note-offs, note-ons of velocity
// 0, control changes, clock ticks and active sensing carrying the same numbers, while
// frames run at the program's rate. (The frame rate kept meanwhile is measured in the
// mix soak bench, not here.)
// Every message the MIDI kit delivered must have acted, once and in order: the mix must
// then hold the state those messages make. Between the sender and the kit, JACK loses
// the messages of a period in which a client ran late (an xrun) or carries the period
// before twice, so the messages delivered must be the ones sent, in order, over a flood
// without xruns, and otherwise differ in number by no more than the xruns explain. Then
// notes that bring the mix to a known state, which the screen must show.
TEST_F(MixMidi, AFloodOfMessagesLosesNoneAndEndsAsTheirSum) {
  using F = FloodCount;
  using Bytes = std::vector<unsigned char>;
  using Clock = std::chrono::steady_clock;
  constexpr std::size_t kPerPeriod = 27;
  const int port = makeSender(kPerPeriod);
  ASSERT_GE(port, 0);
  start();
  app->midiIn.addListener(&arrivals);
  for (int k = 0; k < EFFECT_COUNT; k++) app->options->effects[k]->pitch = F::kEffect0 + k;
  for (int k = 0; k < 7; k++) app->options->blends[k]->pitch = F::kBlend0 + k;
  app->options->others[0]->pitch = F::kPrevious;
  app->options->others[1]->pitch = F::kNext;
  app->options->others[2]->pitch = F::kLayer;
  app->options->midiChannel = port;
  const ClipColour colours[F::kClips] = {{200, 40, 40},  {40, 200, 40},  {40, 40, 200},  {200, 200, 40},
                                         {40, 200, 200}, {200, 40, 200}, {120, 120, 120}};
  std::vector<std::string> paths;
  for (int i = 0; i < F::kClips; i++)
    paths.push_back(clips.solid("c" + std::to_string(i) + ".mp4", 160, 90, 8, 25, colours[i]));
  mix(paths);
  ASSERT_TRUE(app->mix->isRunning);
  ASSERT_TRUE(sendUntil({0xB0, 1, 0}, [&] { return arrivals.count() > 0; }));

  std::vector<Bytes> flood;
  const unsigned char mapped[] = {F::kPrevious, F::kNext, F::kLayer, F::kEffect0, F::kEffect0 + 5, F::kBlend0,
                                  F::kBlend0 + 6};
  std::mt19937 random(8);
  while (flood.size() < 101250) {
    const unsigned pick = random() % 16;
    const unsigned char channel = static_cast<unsigned char>(random() % 16);
    const unsigned char any = mapped[random() % std::size(mapped)];
    const unsigned char on = static_cast<unsigned char>(0x90 | channel);
    if (pick < 5) flood.push_back({on, F::kNext, 100});
    else if (pick < 7) flood.push_back({on, F::kPrevious, 100});
    else if (pick < 9) flood.push_back({on, F::kLayer, 100});
    else if (pick < 12) flood.push_back({on, static_cast<unsigned char>(F::kEffect0 + random() % EFFECT_COUNT), 100});
    else if (pick == 12) flood.push_back({on, static_cast<unsigned char>(F::kBlend0 + random() % 7), 100});
    else if (pick == 13) flood.push_back({static_cast<unsigned char>(0x80 | channel), any, 64});
    else if (pick == 14) flood.push_back({on, any, 0});
    else if (random() % 3 == 0) flood.push_back({static_cast<unsigned char>(0xB0 | channel), any, 127});
    else flood.push_back({static_cast<unsigned char>(random() % 2 ? 0xF8 : 0xFE)});
  }

  const std::size_t base = arrivals.count();
  const int xruns = sender->xruns();
  const auto started = Clock::now();
  for (const Bytes& m : flood) sender->send(m);
  std::size_t lastCount = base;
  auto lastGrowth = started, due = started;
  // Until every message arrived, or none did for a second once all were written.
  for (;;) {
    driver->frame();
    const std::size_t count = arrivals.count();
    if (count == base + flood.size()) break;
    if (count != lastCount) lastCount = count, lastGrowth = Clock::now();
    if (Clock::now() - lastGrowth > 1s && sender->waitUntilWritten(0ms)) break;
    ASSERT_LT(Clock::now(), started + 4 * kPatience);
    due += 40ms;  // 25 frames a second, paced as the program's loop paces them
    if (due < Clock::now() - 40ms) due = Clock::now();
    std::this_thread::sleep_until(due);
  }
  const int lateLosses = sender->xruns() - xruns;
  driver->frame(2);  // the last messages handed over, then drawn

  const std::vector<Bytes> seen = arrivals.since(base);
  RecordProperty("xruns", lateLosses);
  if (lateLosses == 0) {
    EXPECT_EQ(seen.size(), flood.size());
    const auto same = std::mismatch(seen.begin(), seen.end(), flood.begin(), flood.end());
    EXPECT_EQ(same.first - seen.begin(), static_cast<long>(seen.size())) << "a message arrived out of order";
  } else {
    // A late period's messages are lost, or the period before is carried twice.
    const long off = static_cast<long>(seen.size()) - static_cast<long>(flood.size());
    EXPECT_LE(std::abs(off), static_cast<long>(kPerPeriod) * lateLosses) << lateLosses << " xruns";
  }
  F count;
  for (const Bytes& m : seen) count.take(m);
  EXPECT_TRUE(count.shownBy(*app->mix));

  // The known end: layer 0 on clip 3 inverted, layer 1 on clip 5 as it is, split. Each
  // note sent until it arrives.
  auto deliver = [&](unsigned char note) {
    const Bytes m = {0x90, note, 100};
    for (int attempt = 0; attempt < 10; attempt++) {
      const std::size_t before = arrivals.count();
      sender->send(m);
      if (arrivals.waitBeyond(before, 2s)) {
        count.take(m);
        driver->frame();
        return;
      }
    }
    FAIL() << "note " << int(note) << " never arrived";
  };
  const int target[2] = {3, 5};
  for (int l = 0; l < 2; l++) {
    if (count.layer != l) deliver(F::kLayer);
    while (count.clip[l] != target[l]) deliver(F::kNext);
    for (int k = 0; k < EFFECT_COUNT; k++)
      if (count.on[l][k] != (l == 0 && k == EFFECT_INVERT ? 1 : 0)) deliver(static_cast<unsigned char>(F::kEffect0 + k));
  }
  deliver(F::kBlend0 + BLEND_SPLIT - 1);
  driver->frame(2);
  EXPECT_TRUE(count.shownBy(*app->mix));
  EXPECT_TRUE(near(driver->rgb(300, 100), {255 - colours[3].r, 255 - colours[3].g, 255 - colours[3].b}));
  EXPECT_TRUE(near(driver->rgb(900, 100), colours[5]));
}

}  // namespace
