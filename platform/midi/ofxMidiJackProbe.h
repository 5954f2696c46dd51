#pragma once
// Whether a JACK server may be running, asked without libjack.
//
// A jack_client_open that finds no server is not free: before it looks for the server,
// libjack joins the user's metadata database in /dev/shm/jack_db-<uid>, which every
// JACK server deletes when it exits. A process that keeps looking for an absent server
// while other servers come and go thus dies of SIGBUS in libjack sooner or later (each
// attempt also holds the caller some 10 ms). So the server's socket is tried first, as
// libjack itself does before it talks to a server.
#include <string>

namespace ofxMidiJackProbe {

// The server libjack's clients join when given no name: JACK_DEFAULT_SERVER, else
// "default".
std::string defaultServerName();

// false when no server of that name is listening; true when one is, or when the
// libjack in use is not JACK2 1.9, whose socket layout this knows, and only
// jack_client_open can tell.
bool serverMayRun(const std::string& name);

}  // namespace ofxMidiJackProbe
