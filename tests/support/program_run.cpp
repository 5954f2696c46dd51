#include "program_run.h"
#include <chrono>
#include <filesystem>
#include <vector>
#include "eventually.h"

namespace fs = std::filesystem;

ProgramRun::ProgramRun() {
  fs::copy_file(CORVANEL_BINARY, folder_.file("corvanel"));
  fs::create_directories(folder_.file("data"));
  fs::create_symlink(fs::path(CORVANEL_SOURCE_DIR) / "data" / "ui", folder_.file("data/ui"));
}

void ProgramRun::start(const std::string& display) {
  ProcessOptions options;
  options.argv = {folder_.file("corvanel")};
  options.setEnv = {{"DISPLAY", display}, {"JACK_NO_START_SERVER", "1"}};
  options.unsetEnv = {"SDL_VIDEODRIVER"};
  options.workingDir = folder_.path();
  process_ = std::make_unique<ChildProcess>(options);
}

void ProgramRun::startWithoutDisplay(const std::string& videoDriver) {
  ProcessOptions options;
  options.argv = {folder_.file("corvanel")};
  options.setEnv = {{"JACK_NO_START_SERVER", "1"}};
  options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
  if (videoDriver.empty()) {
    options.unsetEnv.insert(options.unsetEnv.end(), {"SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"});
  } else {
    options.setEnv["SDL_VIDEODRIVER"] = videoDriver;
  }
  options.workingDir = folder_.path();
  process_ = std::make_unique<ChildProcess>(options);
}

::testing::AssertionResult ProgramRun::waitForWindow(const XDoTool& xdo, WindowGeometry& window) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  std::vector<std::string> ids;
  while ((ids = xdo.visibleWindows("^Corvanel$")).empty()) {
    if (!process_->running()) return ::testing::AssertionFailure() << "the program ended; stderr:\n" << process_->err();
    if (std::chrono::steady_clock::now() >= deadline) return ::testing::AssertionFailure() << "no window named Corvanel";
  }
  window = xdo.geometry(ids.front());
  return ::testing::AssertionSuccess();
}
