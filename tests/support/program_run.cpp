#include "program_run.h"
#include <filesystem>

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
