#pragma once
// Converts decoded frames, whatever their pixel format, into 8-bit RGBA rows of
// width x 4 bytes, top row first, with libswscale, turned by a quarter, a half or three
// quarters of a turn when the clip is meant to be shown so.
#include <cstddef>
#include <memory>

struct AVFrame;
struct SwsContext;

class ofxOMXRgbaConverter {
public:
  ofxOMXRgbaConverter() = default;
  ~ofxOMXRgbaConverter();
  ofxOMXRgbaConverter(const ofxOMXRgbaConverter&) = delete;
  ofxOMXRgbaConverter& operator=(const ofxOMXRgbaConverter&) = delete;

  // Clockwise turn applied after the conversion: 0, 90, 180 or 270 (anything else is 0).
  void setRotation(int degrees);
  int rotation() const { return rotation_; }

  // Writes frame into rgba (width x height x 4 bytes: the size as shown, that is with
  // width and height swapped against the frame for a quarter turn), scaling only if the
  // frame's size differs (a stream that changes size mid-way). The frame's own colour
  // matrix and range are used; an untagged frame counts as BT.601 limited range. The
  // conversion context is made once and kept while the frames keep their size, format,
  // matrix and range. False when libswscale cannot convert the frame's format; rgba is
  // then left as it was.
  bool convert(const AVFrame* frame, unsigned char* rgba, int width, int height);

  // How many conversion contexts were made so far (one per clip when nothing changes).
  int contextsMade() const { return contextsMade_; }

private:
  bool prepare(const AVFrame* frame, int width, int height);

  SwsContext* context_ = nullptr;
  int sourceWidth_ = 0, sourceHeight_ = 0, sourceFormat_ = -1;
  int targetWidth_ = 0, targetHeight_ = 0;
  int colorSpace_ = -1, fullRange_ = -1;
  int rotation_ = 0;
  int contextsMade_ = 0;
  // The picture of a turned clip as stored, before it is turned into place.
  std::unique_ptr<unsigned char[]> stored_;
  size_t storedBytes_ = 0;
};
