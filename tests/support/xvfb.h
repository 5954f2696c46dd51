#pragma once
// A private X server for one test: Xvfb on a free display number with one
// 1280 x 720 x 24 screen, local connections only. Ready to accept clients once
// the constructor returns; stopped by its pid when the object goes away.
#include <memory>
#include <string>
#include "process.h"

class Xvfb {
public:
  // Throws std::runtime_error when the server does not come up within 20 s.
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // The DISPLAY value of the server, e.g. ":3".
  const std::string& display() const { return display_; }

private:
  std::unique_ptr<ChildProcess> server_;
  std::string display_;
};
