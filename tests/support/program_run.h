#pragma once
// The real program run from a temporary folder of its own: a copy of the binary
// beside a data/ folder whose ui/ links to the repository's interface files, so
// whatever the program writes (data/userdata/) lands in the temporary folder.
// The binary is copied, not linked: the program finds its data folder through
// the real path of its executable.
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include "process.h"
#include "screenshot.h"
#include "temp_dir.h"
#include "xdotool.h"

class ProgramRun {
public:
  // Prepares the folder; files a test wants in place before the start can be
  // written into it (folder().write("data/userdata/...", ...)).
  ProgramRun();

  // Starts the program on an X display, with the JACK client forbidden to start
  // a server of its own and no SDL video driver forced. The test program's own
  // environment is sealed (sealed_environment.h): the program reaches no desktop either.
  void start(const std::string& display);
  // Starts the program with no display at all (no DISPLAY, no WAYLAND_DISPLAY) and
  // SDL_VIDEODRIVER set to `videoDriver`; an empty one leaves SDL to choose, with no
  // XDG_RUNTIME_DIR either.
  void startWithoutDisplay(const std::string& videoDriver);

  const TempDir& folder() const { return folder_; }
  // The running program; start() must have been called.
  ChildProcess& process() { return *process_; }
  // Takes screenshots of the display (through `shotFile`) until shows() holds for one;
  // fails when the program ends first or the patience runs out.
  ::testing::AssertionResult waitForScreen(const std::string& display, const std::string& shotFile,
                                           const std::function<bool(const Screenshot&)>& shows,
                                           const std::string& what);
  // Waits until the program's window shows on xdo's display and gives its geometry;
  // fails when the program ends first or the patience runs out.
  ::testing::AssertionResult waitForWindow(const XDoTool& xdo, WindowGeometry& window);

private:
  // What every start shares: the binary, the folder, no JACK server started by the
  // program, and under ASan the libraries it keeps mapped (tests/CMakeLists.txt).
  ProcessOptions options() const;

  TempDir folder_;
  std::unique_ptr<ChildProcess> process_;
};
