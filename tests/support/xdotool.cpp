/*
 * Drives the xdotool program as a child process against the display given at construction, with
 * one process per call. Every public method builds an argument list and passes it to run. run sets
 * DISPLAY, waits up to 20 seconds and returns the tool's standard output. When the tool fails, run
 * throws with the command line, how it ended and its standard error. visibleWindows and geometry
 * read that output line by line into ids and numbers.
 */
#include "xdotool.h"
#include <chrono>
#include <sstream>
#include <stdexcept>
#include "process.h"

std::string XDoTool::run(const std::vector<std::string>& args, int alsoAccepted) const {
  ProcessOptions options;
  options.argv = {"xdotool"};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  // DISPLAY is set for each call, so the tool reaches this object's server and not the display the
  // test process inherited.
  options.setEnv["DISPLAY"] = display_;
  ChildProcess tool(options);
  const auto status = tool.waitExit(std::chrono::seconds(20));
  // An empty status means the 20-second wait ran out; an exit code other than 0 or alsoAccepted
  // counts as a failure too.
  if (!status || !(status->exitedWith(0) || status->exitedWith(alsoAccepted))) {
    std::string command = "xdotool";
    for (const auto& a : args) command += " " + a;
    throw std::runtime_error(command + " failed (" +
                             (status ? status->describe() : "timed out") + "): " + tool.err());
  }
  return tool.out();
}

void XDoTool::key(const std::string& name) const { run({"key", name}); }

void XDoTool::clickAt(int x, int y) const {
  run({"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"});
}

void XDoTool::drag(const std::vector<std::pair<int, int>>& points) const {
  std::vector<std::string> args;
  // All moves go into one command, with the button pressed right after the first move: for (10,
  // 10) then (50, 10), the arguments are mousemove --sync 10 10 mousedown 1 mousemove --sync 50 10
  // mouseup 1.
  for (size_t i = 0; i < points.size(); i++) {
    args.insert(args.end(), {"mousemove", "--sync", std::to_string(points[i].first), std::to_string(points[i].second)});
    if (i == 0) args.insert(args.end(), {"mousedown", "1"});
  }
  // With an empty list, only mouseup 1 is sent.
  args.insert(args.end(), {"mouseup", "1"});
  run(args);
}

// --delay 60 waits 60 milliseconds between keystrokes.
void XDoTool::type(const std::string& text) const { run({"type", "--delay", "60", text}); }

std::vector<std::string> XDoTool::visibleWindows(const std::string& nameRegex) const {
  // xdotool search ends with status 1 when no window matches.
  std::istringstream lines(run({"search", "--onlyvisible", "--name", nameRegex}, 1));
  std::vector<std::string> ids;
  for (std::string id; std::getline(lines, id);)
    if (!id.empty()) ids.push_back(id);
  return ids;
}

WindowGeometry XDoTool::geometry(const std::string& windowId) const {
  // --shell prints one KEY=value line per field.
  std::istringstream lines(run({"getwindowgeometry", "--shell", windowId}));
  WindowGeometry g;
  for (std::string line; std::getline(lines, line);) {
    const size_t eq = line.find('=');
    // Lines without '=' are skipped; a field that never appears stays 0.
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    // std::stoi throws std::invalid_argument when the text after '=' does not start with a number.
    const int value = std::stoi(line.substr(eq + 1));
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}
