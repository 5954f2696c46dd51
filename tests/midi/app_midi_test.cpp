// MIDI from real JACK ports through the application object: what reaches its last
// message, and the controllers the home menu lists.
#include <gtest/gtest.h>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "eventually.h"
#include "home.h"
#include "jack_server.h"
#include "ofApp.h"
#include "ofTestDriver.h"
#include "test_data.h"
#include "ttf.h"

namespace {
using namespace std::chrono_literals;
using Bytes = std::vector<unsigned char>;

class AppOverJack : public ::testing::Test {
protected:
  void SetUp() override {
    ofSetLogLevel(OF_LOG_SILENT);
    app = new ofApp();
    driver = std::make_unique<ofTestDriver>(app);
  }
  void TearDown() override {
    // The app's MIDI client goes before the server it talks to.
    driver.reset();
    delete app;
  }
  int portIndex(const std::string& name) {
    int index = -1;
    eventually([&] { return (index = indexOf(ofxMidiIn::getPortList(), name)) >= 0; });
    return index;
  }
  // Runs frames until the last message holds these bytes, for at most a second.
  bool frameUntilLastMessageIs(const Bytes& bytes) {
    const auto deadline = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < deadline) {
      driver->frame();
      if (app->midiMessage.bytes == bytes) return true;
      std::this_thread::sleep_for(2ms);
    }
    return false;
  }
  // Sends a message until it is the last message: JACK drops a period's messages when a
  // client runs late, so a message may need sending again (a few times at most).
  bool deliver(const Bytes& bytes) {
    for (int attempt = 0; attempt < 10; attempt++) {
      first.send(bytes);
      if (frameUntilLastMessageIs(bytes)) return true;
    }
    return false;
  }

  JackServer server;
  JackMidiSender first{"corvanel-test-a"};
  JackMidiSender second{"corvanel-test-b"};
  TestDataFolder data;
  ofApp* app = nullptr;
  std::unique_ptr<ofTestDriver> driver;
};
}  // namespace

TEST_F(AppOverJack, EveryMessageOfTheOpenPortBecomesTheLastMessageIntactAndInOrder) {
  const int port = portIndex(first.portName());
  ASSERT_GE(port, 0);
  ASSERT_TRUE(app->midiIn.openPort(static_cast<unsigned>(port)));
  driver->frame(49);  // on the home screen, where messages reach no screen

  const std::vector<Bytes> messages = {
      {0x90, 36, 100}, {0x81, 36, 0}, {0xB3, 7, 64}, {0xF0, 1, 2, 3, 0xF7}, {0xF8}, {0xC0, 5}, {0xE2, 0, 64},
  };
  for (const Bytes& m : messages) ASSERT_TRUE(deliver(m)) << int(m[0]);
  EXPECT_EQ(app->midiMessage.status, MIDI_PITCH_BEND);
  EXPECT_EQ(app->state, STATE_HOME);

  // A burst: the last one sent is the last one kept.
  for (int note = 0; note < 300; note++) first.send({0x90, static_cast<unsigned char>(note % 128), 1});
  EXPECT_TRUE(deliver({0x90, 99, 99}));

  // The other port is not open: nothing of it arrives.
  second.send({0x90, 42, 42});
  ASSERT_TRUE(second.waitUntilWritten(10s));
  driver->frame(5);
  EXPECT_EQ(app->midiMessage.bytes, (Bytes{0x90, 99, 99}));
}

TEST_F(AppOverJack, HomeMenuListsEveryController) {
  ASSERT_GE(portIndex(first.portName()), 0);
  ASSERT_GE(portIndex(second.portName()), 0);
  driver->frame(49);
  ASSERT_EQ(app->state, STATE_HOME);
  std::vector<std::string> ports = ofxMidiIn::getPortList();
  ASSERT_EQ(ports.size(), 2u);
  driver->frame();

  const int x = 303 + 114 * 3, y = 308;
  auto region = [&] {
    std::vector<uint32_t> out;
    for (int j = y + 22; j < y + 104; j++)
      for (int i = x; i < x + 104; i++) out.push_back(driver->rgb(i, j));
    return out;
  };
  const auto drawn = region();
  ofBackground(0, 0, 0, 255);
  driver->beginFrame();
  ofSetHexColor(0xFFB000);
  ofDrawRectangle(x, y, 104, 104);
  ofSetHexColor(0x000000);
  app->ttf->s("midi controllers:\n\n- " + ports[0] + "\n- " + ports[1] + "\n", x + 6, y + 32, 0);
  driver->captureFrame();
  EXPECT_EQ(drawn, region());
}
