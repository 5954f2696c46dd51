#include "ofxOMXRgbaConverter.h"
#include <cstdint>
#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace {

// libswscale's vector code may store a few bytes past the last pixel for some formats.
constexpr size_t kSlack = 64;

// The full-range ("J") formats are their plain format with the full-range flag; handing
// libswscale the plain one keeps it from rebuilding its context for every frame.
std::pair<AVPixelFormat, bool> plainFormat(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P: return {AV_PIX_FMT_YUV420P, true};
    case AV_PIX_FMT_YUVJ422P: return {AV_PIX_FMT_YUV422P, true};
    case AV_PIX_FMT_YUVJ444P: return {AV_PIX_FMT_YUV444P, true};
    case AV_PIX_FMT_YUVJ440P: return {AV_PIX_FMT_YUV440P, true};
    case AV_PIX_FMT_YUVJ411P: return {AV_PIX_FMT_YUV411P, true};
    default: return {format, false};
  }
}

// libswscale's coefficient table for a colour space FFmpeg names; BT.601 for the rest,
// untagged streams among them.
int swsMatrix(int colorSpace) {
  switch (colorSpace) {
    case AVCOL_SPC_BT709: return SWS_CS_ITU709;
    case AVCOL_SPC_FCC: return SWS_CS_FCC;
    case AVCOL_SPC_SMPTE240M: return SWS_CS_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL: return SWS_CS_BT2020;
    default: return SWS_CS_ITU601;  // BT.470BG, SMPTE 170M, unspecified
  }
}

// Turns the stored picture (w x h RGBA) clockwise into out, whose rows are as wide as
// the turned picture.
void turn(const uint32_t* in, int w, int h, int degrees, uint32_t* out) {
  if (degrees == 180) {
    const size_t n = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < n; i++) out[n - 1 - i] = in[i];
    return;
  }
  // A quarter turn: out is h wide and w high. Blocks keep both sides in the cache.
  constexpr int kBlock = 32;
  for (int y0 = 0; y0 < h; y0 += kBlock)
    for (int x0 = 0; x0 < w; x0 += kBlock)
      for (int y = y0; y < h && y < y0 + kBlock; y++)
        for (int x = x0; x < w && x < x0 + kBlock; x++) {
          const uint32_t pixel = in[static_cast<size_t>(y) * w + x];
          if (degrees == 90)
            out[static_cast<size_t>(x) * h + (h - 1 - y)] = pixel;
          else
            out[static_cast<size_t>(w - 1 - x) * h + y] = pixel;
        }
}

}  // namespace

ofxOMXRgbaConverter::~ofxOMXRgbaConverter() { sws_freeContext(context_); }

void ofxOMXRgbaConverter::setRotation(int degrees) {
  rotation_ = degrees == 90 || degrees == 180 || degrees == 270 ? degrees : 0;
}

bool ofxOMXRgbaConverter::prepare(const AVFrame* frame, int width, int height) {
  const auto [format, jpegRange] = plainFormat(static_cast<AVPixelFormat>(frame->format));
  const int fullRange = jpegRange || frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
  const int matrix = swsMatrix(frame->colorspace);
  if (context_ && frame->width == sourceWidth_ && frame->height == sourceHeight_ && format == sourceFormat_ &&
      width == targetWidth_ && height == targetHeight_ && matrix == colorSpace_ && fullRange == fullRange_)
    return true;

  sws_freeContext(context_);
  context_ = sws_getContext(frame->width, frame->height, format, width, height, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                            nullptr, nullptr, nullptr);
  sourceFormat_ = -1;
  if (!context_) return false;
  contextsMade_++;
  const int* coefficients = sws_getCoefficients(matrix);
  // RGB sources take no matrix; for them this call fails harmlessly.
  if (av_pix_fmt_desc_get(format) && !(av_pix_fmt_desc_get(format)->flags & AV_PIX_FMT_FLAG_RGB))
    sws_setColorspaceDetails(context_, coefficients, fullRange, sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16,
                             1 << 16);
  sourceWidth_ = frame->width;
  sourceHeight_ = frame->height;
  sourceFormat_ = format;
  targetWidth_ = width;
  targetHeight_ = height;
  colorSpace_ = matrix;
  fullRange_ = fullRange;
  return true;
}

bool ofxOMXRgbaConverter::convert(const AVFrame* frame, unsigned char* rgba, int width, int height) {
  const bool quarter = rotation_ == 90 || rotation_ == 270;
  const int storedWidth = quarter ? height : width;
  const int storedHeight = quarter ? width : height;
  if (!prepare(frame, storedWidth, storedHeight)) return false;

  unsigned char* target = rgba;
  if (rotation_ != 0) {
    const size_t bytes = static_cast<size_t>(width) * height * 4 + kSlack;
    if (storedBytes_ < bytes) {
      stored_.reset(new unsigned char[bytes]);
      storedBytes_ = bytes;
    }
    target = stored_.get();
  }
  unsigned char* planes[4] = {target, nullptr, nullptr, nullptr};
  const int strides[4] = {storedWidth * 4, 0, 0, 0};
  sws_scale(context_, frame->data, frame->linesize, 0, frame->height, planes, strides);
  if (rotation_ != 0)
    turn(reinterpret_cast<const uint32_t*>(stored_.get()), storedWidth, storedHeight, rotation_,
         reinterpret_cast<uint32_t*>(rgba));
  return true;
}
