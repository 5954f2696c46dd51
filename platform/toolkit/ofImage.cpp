/*
 * Loads image files through FreeImage into RGBA pixels and a texture kept together in one shared
 * block. decode turns what FreeImage reads into 32-bit rows, flipped top first and reordered to
 * RGBA; load then uploads them with nearest filtering. The accessors and draws return zero, null
 * or nothing for an empty image.
 */
#include "ofImage.h"
#include <FreeImage.h>
#include <mutex>
#include "ofLog.h"
#include "ofUtils.h"

namespace {
void freeImageMessage(FREE_IMAGE_FORMAT, const char* message) { ofLogWarning("ofImage") << message; }

// Decodes any FreeImage format to RGBA rows, top row first.
bool decode(const std::string& path, ofPixels& pixels) {
  static std::once_flag once;
  // The message handler is installed once, on the first decode from any thread.
  std::call_once(once, [] { FreeImage_SetOutputMessage(freeImageMessage); });

  FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
  // The content is asked first; the file name's extension only when the content tells nothing.
  if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
  if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return false;
  FIBITMAP* loaded = FreeImage_Load(format, path.c_str(), 0);
  if (!loaded) return false;
  FIBITMAP* bgra = FreeImage_ConvertTo32Bits(loaded);
  FreeImage_Unload(loaded);
  if (!bgra) return false;

  const int w = static_cast<int>(FreeImage_GetWidth(bgra));
  const int h = static_cast<int>(FreeImage_GetHeight(bgra));
  pixels.allocate(w, h, 4);
  for (int y = 0; y < h; y++) {
    // FreeImage keeps rows bottom first.
    const BYTE* src = FreeImage_GetScanLine(bgra, h - 1 - y);
    // The cast makes the offset be computed in size_t; for w 640, row 3 starts at byte 7680.
    unsigned char* dst = pixels.getData() + static_cast<size_t>(y) * w * 4;
    for (int x = 0; x < w; x++) {
      // FI_RGBA_* give where each channel sits in FreeImage's pixel, so the copy yields R, G, B, A
      // whatever that order is.
      dst[x * 4 + 0] = src[x * 4 + FI_RGBA_RED];
      dst[x * 4 + 1] = src[x * 4 + FI_RGBA_GREEN];
      dst[x * 4 + 2] = src[x * 4 + FI_RGBA_BLUE];
      dst[x * 4 + 3] = src[x * 4 + FI_RGBA_ALPHA];
    }
  }
  FreeImage_Unload(bgra);
  return true;
}
}  // namespace

bool ofImage::load(const std::string& path) {
  auto data = std::make_shared<Data>();
  if (!decode(ofToDataPath(path), data->pixels)) {
    ofLogWarning("ofImage") << "could not load " << path;
    // A failed load drops any earlier picture rather than keeping it.
    data_.reset();
    return false;
  }
  // Interface pictures are drawn unscaled: exact texels, no bleeding between atlas cells.
  data->texture.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
  data->texture.loadData(data->pixels.getData(), data->pixels.getWidth(), data->pixels.getHeight(), GL_RGBA);
  // Only a fully decoded and uploaded image replaces data_; copies made earlier keep the old
  // block.
  data_ = std::move(data);
  return true;
}

void ofImage::clear() { data_.reset(); }

float ofImage::getWidth() const { return data_ ? static_cast<float>(data_->pixels.getWidth()) : 0.f; }
float ofImage::getHeight() const { return data_ ? static_cast<float>(data_->pixels.getHeight()) : 0.f; }
const ofPixels* ofImage::getPixels() const { return data_ ? &data_->pixels : nullptr; }

void ofImage::draw(float x, float y) const {
  if (data_) data_->texture.draw(x, y);
}

void ofImage::drawSubsection(float x, float y, float w, float h, float sx, float sy) const {
  if (data_) data_->texture.drawSubsection(x, y, w, h, sx, sy);
}
