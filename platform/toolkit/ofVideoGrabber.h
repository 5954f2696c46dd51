#pragma once
// Camera capture over GStreamer: v4l2 device -> RGB frames of the asked size.
// Frames arrive on GStreamer's streaming thread and wait there, newest only, until the
// main thread takes them with update(); every other call belongs to the main thread.
#include <memory>
#include <string>
#include <vector>
#include "ofPixels.h"

struct ofVideoDevice {
  int id = 0;
  std::string deviceName;
  std::string hardwareName;
  bool bAvailable = true;
};

class ofVideoGrabber {
public:
  ofVideoGrabber();
  ~ofVideoGrabber();
  ofVideoGrabber(const ofVideoGrabber&) = delete;
  ofVideoGrabber& operator=(const ofVideoGrabber&) = delete;

  // The video capture devices present now, in the device monitor's order; id is the
  // index, hardwareName the device node, bAvailable always true (see the source).
  std::vector<ofVideoDevice> listDevices() const;
  void setDeviceID(int id);
  // Upper bound on the frames per second taken from the camera; 0 or less: no bound.
  void setDesiredFrameRate(int fps);
  // Starts capture scaled and converted to width x height RGB. From here on, until close,
  // getPixels holds width x height x 3 bytes (black until the first frame arrives), also
  // when the capture could not start (the result is then false).
  bool setup(int width, int height, bool useTexture = true);
  bool isInitialized() const;
  // Takes the newest captured frame into the pixels, if one arrived since the last call
  // (isFrameNew tells); otherwise the pixels are left as they are. Never waits for a frame.
  void update();
  bool isFrameNew() const;
  ofPixels& getPixels();
  // Stops capture and releases the pipeline and the pixels; safe to repeat.
  void close();

  // Test seam: a GStreamer source description used in place of the camera device
  // (for instance "videotestsrc pattern=red"), for grabbers set up afterwards.
  void setTestSource(const std::string& gstSourceDescription);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
