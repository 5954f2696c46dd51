#pragma once

// Paces a reading of the system that a screen shows (the entries of a folder, the MIDI
// ports) so that frames do not wait on it: due at the first call, then once a second has
// passed on the loop's clock since the last reading. Main thread.
class c_everySecond {
public:
  // True when a reading is due; it then counts as made now.
  bool due();

private:
  bool read = false;
  double readAt = 0;
};
