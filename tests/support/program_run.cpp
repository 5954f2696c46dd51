/*
 * Prepares a private copy of the program in a temporary folder, builds the child environment for
 * each way of starting it, and polls either the screen or the window list until the program shows
 * what a test waits for. Both waits give up when the child has ended, reporting its captured
 * standard error, or when kPatience has passed since the wait began.
 */
#include "program_run.h"
#include <chrono>
#include <filesystem>
#include <vector>
#include "eventually.h"

namespace fs = std::filesystem;

ProgramRun::ProgramRun() {
  // copy_file throws std::filesystem::filesystem_error when the built binary is missing, so the
  // failure happens at construction rather than at start.
  fs::copy_file(CORVANEL_BINARY, folder_.file("corvanel"));
  fs::create_directories(folder_.file("data"));
  fs::create_symlink(fs::path(CORVANEL_SOURCE_DIR) / "data" / "ui", folder_.file("data/ui"));
}

ProcessOptions ProgramRun::options() const {
  ProcessOptions options;
  options.argv = {folder_.file("corvanel")};
  // setEnv is assigned whole here, and each start then adds its own entries on top.
  options.setEnv = {{"JACK_NO_START_SERVER", "1"}};
#ifdef CORVANEL_PROGRAM_PRELOAD
  options.setEnv["LD_PRELOAD"] = CORVANEL_PROGRAM_PRELOAD;
#endif
  options.workingDir = folder_.path();
  return options;
}

void ProgramRun::start(const std::string& display) {
  ProcessOptions options = this->options();
  options.setEnv["DISPLAY"] = display;
  // Replaces the unset list entirely, so only SDL_VIDEODRIVER is removed while DISPLAY is set
  // explicitly.
  options.unsetEnv = {"SDL_VIDEODRIVER"};
  process_ = std::make_unique<ChildProcess>(options);
}

void ProgramRun::startWithoutDisplay(const std::string& videoDriver) {
  ProcessOptions options = this->options();
  options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
  if (videoDriver.empty()) {
    // With no driver named, XDG_RUNTIME_DIR is removed too, in addition to the display variables.
    options.unsetEnv.insert(options.unsetEnv.end(), {"SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"});
  } else {
    options.setEnv["SDL_VIDEODRIVER"] = videoDriver;
  }
  process_ = std::make_unique<ChildProcess>(options);
}

::testing::AssertionResult ProgramRun::waitForScreen(const std::string& display, const std::string& shotFile,
                                                     const std::function<bool(const Screenshot&)>& shows,
                                                     const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  for (;;) {
    // There is no pause between tries, because each try runs xwd, which paces the loop. A failing
    // xwd throws out of this method instead of retrying.
    if (shows(Screenshot::take(display, shotFile))) return ::testing::AssertionSuccess();
    if (!process_->running()) return ::testing::AssertionFailure() << "the program ended; stderr:\n" << process_->err();
    if (std::chrono::steady_clock::now() >= deadline) return ::testing::AssertionFailure() << "never showed " << what;
  }
}

::testing::AssertionResult ProgramRun::waitForWindow(const XDoTool& xdo, WindowGeometry& window) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::vector<std::string> ids;
  // Polls without a pause. When several windows match the exact title, the first id listed is
  // taken.
  while ((ids = xdo.visibleWindows("^Corvanel$")).empty()) {
    if (!process_->running()) return ::testing::AssertionFailure() << "the program ended; stderr:\n" << process_->err();
    if (std::chrono::steady_clock::now() >= deadline) return ::testing::AssertionFailure() << "no window named Corvanel";
  }
  window = xdo.geometry(ids.front());
  return ::testing::AssertionSuccess();
}
