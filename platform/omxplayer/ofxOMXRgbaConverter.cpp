#include "ofxOMXRgbaConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

ofxOMXRgbaConverter::~ofxOMXRgbaConverter() { sws_freeContext(context_); }

bool ofxOMXRgbaConverter::convert(const AVFrame* frame, unsigned char* rgba, int width, int height) {
  SwsContext* context = sws_getCachedContext(context_, frame->width, frame->height,
                                             static_cast<AVPixelFormat>(frame->format), width, height,
                                             AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  // A changed format frees the old context, even when no new one can be made.
  const bool renewed = context != context_;
  context_ = context;
  if (!context_) return false;
  if (renewed || frame->colorspace != colorSpace_ || frame->color_range != colorRange_) {
    // The stream's own matrix (BT.709 for most HD clips) and range, when it gives them;
    // BT.601 limited range, FFmpeg's default, otherwise.
    colorSpace_ = frame->colorspace;
    colorRange_ = frame->color_range;
    const int matrix = frame->colorspace == AVCOL_SPC_BT709 ? SWS_CS_ITU709 : SWS_CS_DEFAULT;
    const int fullRange = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
    sws_setColorspaceDetails(context_, sws_getCoefficients(matrix), fullRange, sws_getCoefficients(SWS_CS_DEFAULT),
                             1, 0, 1 << 16, 1 << 16);
  }
  unsigned char* planes[4] = {rgba, nullptr, nullptr, nullptr};
  const int strides[4] = {width * 4, 0, 0, 0};
  sws_scale(context_, frame->data, frame->linesize, 0, frame->height, planes, strides);
  return true;
}
