// The settings screen with real MIDI ports: a private JACK server (dummy driver) and
// output ports of the test's own, while the whole program runs on the test driver.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_harness.h"
#include "button.h"
#include "home.h"
#include "eventually.h"
#include "jack_server.h"
#include "midiInput.h"
#include "options.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// The server is up before the program starts; the program and then the senders are
// gone before it stops.
class SettingsMidi : public AppHarness {
protected:
  void SetUp() override {}  // the program starts once the ports are listed
  void TearDown() override {
    stop();
    senders.clear();
  }
  // Adds an output port and waits until the MIDI kit lists it.
  JackMidiSender& addPort() {
    senders.push_back(std::make_unique<JackMidiSender>("settings-sender-" + std::to_string(senders.size())));
    const std::string name = senders.back()->portName();
    EXPECT_TRUE(eventually([&] { return indexOf(ofxMidiIn::getPortList(), name) >= 0; })) << name;
    return *senders.back();
  }
  void click(int x, int y) {
    driver->mousePress(x, y, 0);
    driver->mouseRelease(x, y, 0);
    driver->frame();
  }

  JackServer server;
  std::vector<std::unique_ptr<JackMidiSender>> senders;
};

TEST_F(SettingsMidi, ANoteFromARealPortIsLearnedShownAndSaved) {
  JackMidiSender& controller = addPort();
  start();
  toHome();
  click(303 + 114 * 3 + 50, 360);  // the SETTINGS box
  driver->frame();
  ASSERT_EQ(app->state, STATE_SETTINGS);
  c_options* o = app->options;
  const int port = indexOf(ofxMidiIn::getPortList(), controller.portName());
  ASSERT_TRUE(port == 0 || port == 1) << port;
  ASSERT_GE(o->nbMidiPorts, port + 1);
  EXPECT_EQ(o->btnMidiChannel[port]->label, "midi channel " + std::to_string(port) + " : " + controller.portName());

  click(450, 120 + 30 * port);  // that port's radio
  EXPECT_EQ(o->midiChannel, port);
  EXPECT_EQ(app->midiIn.getPort(), port);
  click(450 + 60, 230 + 12);  // track row 1
  ASSERT_TRUE(o->waitingForInput);

  // JACK carries a new connection's messages from its next period on and drops a period
  // in which a client runs late: the note is sent again until it ends the learn.
  bool learned = false;
  for (int attempt = 0; attempt < 10 && !learned; attempt++) {
    controller.send({0x90, 36, 100});
    ASSERT_TRUE(controller.waitUntilWritten(kPatience));
    learned = eventually(
        [&] {
          driver->frame();
          return !o->waitingForInput;
        },
        std::chrono::seconds(1));
  }
  ASSERT_TRUE(learned);
  driver->frame(2);
  EXPECT_EQ(o->tracks[0]->pitch, 36);
  EXPECT_EQ(o->tracks[0]->button->label, "track 1 > button 36");
  for (int i = 1; i < 10; i++) EXPECT_EQ(o->tracks[i]->pitch, 0) << i;

  driver->key(OF_KEY_ESC);
  driver->frame(2);
  ASSERT_EQ(app->state, STATE_HOME);
  const std::vector<std::string> saved = lines(data.dir().read("userdata/midi.xml"));
  ASSERT_EQ(saved.size(), 38u);
  EXPECT_EQ(saved[2], "<channelIndex>" + std::to_string(port) + "</channelIndex>");
  EXPECT_EQ(saved[3], "<track>36</track>");
  EXPECT_EQ(saved[4], "<track>0</track>");
}

TEST_F(SettingsMidi, TheChosenPortIsClampedToThePortsPresentAndOpened) {
  addPort();
  addPort();
  start();
  c_options* o = app->options;
  struct Case {
    int ports, index;
    std::string warning;  // "" for none
    int channel;
    float cell0, cell1;   // 96 on, 72 off
    int open;             // the port left open, -1 for none
  } cases[] = {
      {2, 5, "warning: midi channel 5 selected but there is/are 2 controller(s) plugged in ", 1, 72, 96, 1},
      {2, 1, "", 1, 72, 96, 1},
      {2, 0, "", 0, 96, 72, 0},
      {2, -1, "", -1, 96, 72, -1},  // the radios keep the cells of port 0
      {3, 2, "", 2, 96, 72, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " of " << c.ports);
    while (static_cast<int>(senders.size()) < c.ports) addPort();
    o->setMidiChannel(0);
    testing::internal::CaptureStdout();
    o->setMidiChannel(c.index);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, c.warning.empty() ? "" : c.warning + "\n");
    EXPECT_EQ(o->midiChannel, c.channel);
    EXPECT_EQ(o->btnMidiChannel[0]->textureClipping.x, c.cell0);
    EXPECT_EQ(o->btnMidiChannel[1]->textureClipping.x, c.cell1);
    EXPECT_EQ(app->midiIn.getPort(), c.open);
    EXPECT_EQ(app->midiIn.isOpen(), c.open >= 0);
  }
}

TEST_F(SettingsMidi, TheStoredPortIsTheOneLeftOpenAfterStartUp) {
  addPort();
  addPort();
  data.dir().write("userdata/midi.xml",
                   "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<all>\n<channelIndex>1</channelIndex>\n</all>\n");
  start();
  EXPECT_EQ(app->options->midiChannel, 1);
  EXPECT_EQ(app->midiIn.getPort(), 1);
  EXPECT_EQ(app->options->btnMidiChannel[1]->textureClipping.x, 96);
}

}  // namespace

// The home menu and the settings screen list the ports once a second, not at every
// frame: a port that appears shows within the second.
TEST_F(SettingsMidi, APortThatAppearsIsListedWithinASecond) {
  start();
  toHome();
  driver->frame();  // the home menu lists the ports: none
  EXPECT_EQ(app->home->midiPortsText, "");
  const std::string first = addPort().portName();
  driver->frame(23);  // 0.92 s at 25 fps
  EXPECT_EQ(app->home->midiPortsText, "") << "listed less than a second ago";
  driver->frame(3);
  EXPECT_NE(app->home->midiPortsText.find("- " + first + "\n"), std::string::npos) << app->home->midiPortsText;

  click(303 + 114 * 3 + 50, 360);  // the SETTINGS box
  driver->frame(2);                 // the screen changes, then it lists the ports
  ASSERT_EQ(app->state, STATE_SETTINGS);
  c_options* o = app->options;
  const int before = o->nbMidiPorts;
  ASSERT_GE(before, 1);
  const std::string second = addPort().portName();
  driver->frame(23);
  EXPECT_EQ(o->nbMidiPorts, before) << "listed less than a second ago";
  driver->frame(3);
  EXPECT_EQ(o->nbMidiPorts, before + 1);
  EXPECT_GE(indexOf(o->midiPortNames, second), 0);
}
