#pragma once
// A PNG image with its texture. Copies share the loaded pixels and texture, which
// nothing modifies after loading, so passing an image by value costs no upload.
#include <memory>
#include <string>
#include "ofPixels.h"
#include "ofTexture.h"

class ofImage {
public:
  // Path relative to the data folder unless absolute. A missing or unreadable file
  // leaves the image empty and returns false.
  bool load(const std::string& path);
  void clear();
  bool isAllocated() const { return data_ != nullptr; }
  float getWidth() const;
  float getHeight() const;
  const ofPixels* getPixels() const;

  void draw(float x, float y) const;
  void drawSubsection(float x, float y, float w, float h, float sx, float sy) const;

private:
  struct Data {
    ofPixels pixels;   // RGBA
    ofTexture texture;
  };
  std::shared_ptr<const Data> data_;
};
