#pragma once
// Drives an X display with xdotool: keys and clicks reach the window under the
// pointer as real input (XTEST). Every call waits for xdotool to finish.
#include <string>
#include <utility>
#include <vector>

struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

class XDoTool {
public:
  explicit XDoTool(std::string display) : display_(std::move(display)) {}

  // Presses and releases a key given by its X name ("Right", "Return", "Escape").
  void key(const std::string& name) const;
  // Moves the pointer to screen (x, y) and clicks the left button there.
  void clickAt(int x, int y) const;
  // Presses the left button at the first point, moves through the others with it held
  // and releases it at the last.
  void drag(const std::vector<std::pair<int, int>>& points) const;
  // Types the UTF-8 text as key presses.
  void type(const std::string& text) const;
  // Ids of the mapped windows whose name matches the regular expression.
  std::vector<std::string> visibleWindows(const std::string& nameRegex) const;
  WindowGeometry geometry(const std::string& windowId) const;

private:
  // Runs xdotool with `args`; returns its standard output. Throws std::runtime_error
  // when it times out or ends with a status other than 0 or `alsoAccepted`.
  std::string run(const std::vector<std::string>& args, int alsoAccepted = 0) const;

  std::string display_;
};
