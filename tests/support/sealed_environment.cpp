/*
 * Removes the desktop-locating variables from the process environment. It then sets the MIDI API
 * and the JACK server name, overwriting any values inherited from the session.
 */
#include "sealed_environment.h"
#include <cstdlib>

const std::vector<std::string>& desktopVariables() {
  // Without XDG_RUNTIME_DIR libwayland has no default socket to find either.
  static const std::vector<std::string> names = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "XDG_RUNTIME_DIR",
                                                 "DBUS_SESSION_BUS_ADDRESS"};
  return names;
}

void sealEnvironment() {
  for (const std::string& name : desktopVariables()) unsetenv(name.c_str());
  setenv("OFXMIDI_API", "jack", 1);
  // The build's prefix macro and "-absent" join into one string literal at compile time.
  setenv("JACK_DEFAULT_SERVER", CORVANEL_JACK_SERVER_PREFIX "-absent", 1);
}
