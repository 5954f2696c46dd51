#pragma once
// Converts decoded frames, whatever their pixel format, into 8-bit RGBA rows of
// width x 4 bytes, top row first, with libswscale.
struct AVFrame;
struct SwsContext;

class ofxOMXRgbaConverter {
public:
  ofxOMXRgbaConverter() = default;
  ~ofxOMXRgbaConverter();
  ofxOMXRgbaConverter(const ofxOMXRgbaConverter&) = delete;
  ofxOMXRgbaConverter& operator=(const ofxOMXRgbaConverter&) = delete;

  // Writes frame into rgba (width x height x 4 bytes), scaling only if the frame's size
  // differs from width x height (a stream that changes size mid-way). The conversion
  // context is kept and reused while the frames keep their format. False when
  // libswscale cannot convert the frame's format; rgba is then left as it was.
  bool convert(const AVFrame* frame, unsigned char* rgba, int width, int height);

private:
  SwsContext* context_ = nullptr;
  int colorSpace_ = -1;
  int colorRange_ = -1;
};
