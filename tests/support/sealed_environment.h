#pragma once
// What a test program must not take from the session it is started in. A performer's
// desktop names its X and Wayland displays, its session bus and its JACK server in the
// environment, and SDL, Mesa and libdbus reach for them even under the off-screen video
// driver: the tests would then depend on, and draw or talk to, the desktop's servers.
#include <string>
#include <vector>

// The variables that lead to a desktop's display servers and session bus.
const std::vector<std::string>& desktopVariables();

// Removes those from this process's environment, and points the MIDI kit at JACK and at
// a server of this build's that no one runs: a test that wants ports starts its own.
void sealEnvironment();
