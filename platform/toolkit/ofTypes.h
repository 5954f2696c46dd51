#pragma once
// Plain geometry and event records.
#include <string>
#include <vector>

struct ofVec3f {
  float x = 0, y = 0, z = 0;
  ofVec3f() = default;
  ofVec3f(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
};

struct ofRectangle {
  float x = 0, y = 0, width = 0, height = 0;
  ofRectangle() = default;
  ofRectangle(float x_, float y_, float w_, float h_) : x(x_), y(y_), width(w_), height(h_) {}
};

// Files dropped on the window; the window delivers none.
struct ofDragInfo {
  std::vector<std::string> files;
  ofVec3f position;
};

struct ofMessage {
  std::string message;
};
