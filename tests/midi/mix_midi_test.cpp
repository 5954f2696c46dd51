// The live mix steered by notes from a real MIDI port: a private JACK server (dummy
// driver), an output port of the test's own and a mapping file written by the test,
// while the whole program runs on the test driver.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_harness.h"
#include "clips.h"
#include "eventually.h"
#include "jack_server.h"
#include "midiInput.h"
#include "mix.h"
#include "options.h"
#include "playlist.h"

namespace {

using namespace std::chrono_literals;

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

  JackServer server;
  std::unique_ptr<JackMidiSender> sender;
  TestClips clips;
};

bool near(uint32_t seen, int r, int g, int b) {
  return std::abs(int(seen >> 16 & 0xFF) - r) <= 12 && std::abs(int(seen >> 8 & 0xFF) - g) <= 12 &&
         std::abs(int(seen & 0xFF) - b) <= 12;
}

TEST_F(MixMidi, ANoteSwitchesTheActiveLayersClipAndAnotherTogglesAnEffect) {
  sender = std::make_unique<JackMidiSender>("mix-controller");
  const std::string portName = sender->portName();
  ASSERT_TRUE(eventually([&] { return indexOf(ofxMidiIn::getPortList(), portName) >= 0; }));
  const int port = indexOf(ofxMidiIn::getPortList(), portName);
  // Track 2 on note 38, effect 1 (invert) on note 45; port `port`.
  std::string mapping = "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<all>\n<channelIndex>" +
                        std::to_string(port) + "</channelIndex>\n";
  for (int i = 0; i < 10; i++) mapping += "<track>" + std::to_string(i == 1 ? 38 : 0) + "</track>\n";
  for (int i = 0; i < 10; i++) mapping += "<effect>" + std::to_string(i == 0 ? 45 : 0) + "</effect>\n";
  mapping += "</all>\n";
  data.dir().write("userdata/midi.xml", mapping);
  start();
  ASSERT_EQ(app->options->tracks[1]->pitch, 38);
  ASSERT_EQ(app->options->effects[0]->pitch, 45);

  s_famille& f = app->playlist->familles[0];
  f.name = "midi";
  f.trackCount = 2;
  f.trackList[0].path = clips.solid("a.mp4", 160, 90, 8, 25, {200, 40, 40});
  f.trackList[1].path = clips.solid("b.mp4", 160, 90, 8, 25, {40, 40, 200});
  app->playlist->nbFamilles = 1;
  toHome();
  app->nextState = STATE_MIX;
  driver->frame();
  driver->key(OF_KEY_RETURN);
  driver->frame(3);
  ASSERT_TRUE(app->mix->isRunning);
  EXPECT_EQ(app->midiIn.getPort(), port);
  ASSERT_TRUE(near(driver->rgb(640, 100), 200, 40, 40));

  ASSERT_TRUE(sendUntil({0x90, 38, 100}, [&] { return app->mix->layers[0].trackIndex == 1; }));
  driver->frame();
  EXPECT_TRUE(near(driver->rgb(640, 100), 40, 40, 200));
  ASSERT_TRUE(sendUntil({0x90, 45, 100}, [&] { return app->mix->layerEffects[0][EFFECT_INVERT].isOn == 1; }));
  driver->frame();
  EXPECT_TRUE(near(driver->rgb(640, 100), 215, 215, 55));
  EXPECT_EQ(app->mix->selectedEffect, EFFECT_INVERT);
}

}  // namespace
