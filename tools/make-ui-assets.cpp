// make-ui-assets: draws the interface pictures of data/ui (the sprite atlas and the two
// logos) and writes them as PNG files, then reads the atlas back to check its layout.
//
// Usage: make-ui-assets <output ui folder> [font file]
// The font defaults to <output ui folder>/volter, the interface font itself.
//
// Every picture is made of a few flat shapes, rasterised with 4 x 4 supersampling so the
// edges are smooth, and text rendered with FreeType.
#include <FreeImage.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---------------------------------------------------------------------------------------
// Colours and the canvas

struct Rgba {
  float r, g, b, a;  // straight (not premultiplied) alpha, each 0..1
};

constexpr Rgba hex(unsigned rgb, float alpha = 1.0f) {
  return {((rgb >> 16) & 0xFF) / 255.0f, ((rgb >> 8) & 0xFF) / 255.0f, (rgb & 0xFF) / 255.0f, alpha};
}

constexpr Rgba kPink = hex(0xFE00C3);
constexpr Rgba kBlue = hex(0x59B1FF);
constexpr Rgba kDeepBlue = hex(0x3A86D6);
constexpr Rgba kWhite = hex(0xFFFFFF);
constexpr Rgba kDark = hex(0x202020);
constexpr Rgba kPanel = hex(0x303030);
constexpr Rgba kBlack = hex(0x000000);
constexpr Rgba kClear = hex(0x000000, 0.0f);

class Canvas {
public:
  Canvas(int width, int height, Rgba background)
      : width_(width), height_(height), pixels_(static_cast<size_t>(width * height), background) {}

  int width() const { return width_; }
  int height() const { return height_; }
  const Rgba& at(int x, int y) const { return pixels_[static_cast<size_t>(y * width_ + x)]; }

  // Turns every pure black pixel transparent.
  void keyOutBlack() {
    for (Rgba& p : pixels_) {
      if (p.r * 255.0f < 0.5f && p.g * 255.0f < 0.5f && p.b * 255.0f < 0.5f) p = kClear;
    }
  }

  // Lays `colour` over pixel (x, y), covering the given fraction of it.
  void blend(int x, int y, Rgba colour, float coverage) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    Rgba& dst = pixels_[static_cast<size_t>(y * width_ + x)];
    const float srcA = colour.a * coverage;
    const float outA = srcA + dst.a * (1.0f - srcA);
    if (outA <= 0.0f) return;
    const auto mix = [&](float s, float d) { return (s * srcA + d * dst.a * (1.0f - srcA)) / outA; };
    dst = {mix(colour.r, dst.r), mix(colour.g, dst.g), mix(colour.b, dst.b), outA};
  }

private:
  int width_, height_;
  std::vector<Rgba> pixels_;
};

// ---------------------------------------------------------------------------------------
// Shapes: inside tests in continuous coordinates, where pixel (i, j) spans
// [i, i + 1] x [j, j + 1].

using Shape = std::function<bool(float, float)>;

struct Point {
  float x, y;
};

Shape disc(float cx, float cy, float radius) {
  return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; };
}

Shape roundedRect(float x0, float y0, float x1, float y1, float radius) {
  return [=](float x, float y) {
    if (x < x0 || x > x1 || y < y0 || y > y1) return false;
    const float dx = x - std::clamp(x, x0 + radius, x1 - radius);
    const float dy = y - std::clamp(y, y0 + radius, y1 - radius);
    return dx * dx + dy * dy <= radius * radius;
  };
}

// Even-odd rule, so the points may run either way round.
Shape polygon(std::vector<Point> points) {
  return [points = std::move(points)](float x, float y) {
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const Point& a = points[i];
      const Point& b = points[j];
      if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
    }
    return inside;
  };
}

// A straight stroke from a to b with square ends.
Shape band(Point a, Point b, float halfWidth) {
  const float len = std::hypot(b.x - a.x, b.y - a.y);
  const float nx = -(b.y - a.y) / len * halfWidth, ny = (b.x - a.x) / len * halfWidth;
  return polygon({{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}});
}

// A straight stroke from a to b with round ends.
Shape stroke(Point a, Point b, float halfWidth) {
  return [=](float x, float y) {
    const float vx = b.x - a.x, vy = b.y - a.y;
    const float t = std::clamp(((x - a.x) * vx + (y - a.y) * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
    const float dx = x - (a.x + t * vx), dy = y - (a.y + t * vy);
    return dx * dx + dy * dy <= halfWidth * halfWidth;
  };
}

Shape intersect(Shape a, Shape b) {
  return [=](float x, float y) { return a(x, y) && b(x, y); };
}

// ---------------------------------------------------------------------------------------
// Text

class Font {
public:
  explicit Font(const std::string& path) {
    if (FT_Init_FreeType(&library_) != 0) return;
    if (FT_New_Face(library_, path.c_str(), 0, &face_) != 0) face_ = nullptr;
  }
  ~Font() {
    if (face_) FT_Done_Face(face_);
    if (library_) FT_Done_FreeType(library_);
  }
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  bool loaded() const { return face_ != nullptr; }

  // Pen advance of `text` at `pixelSize`, in whole pixels as the interface lays it out.
  int width(const std::string& text, int pixelSize, bool monochrome) const {
    int advance = 0;
    for (unsigned char c : text) {
      if (loadGlyph(c, pixelSize, monochrome)) advance += static_cast<int>(face_->glyph->advance.x >> 6);
    }
    return advance;
  }

  // Calls plot(x, y, coverage) for every inked pixel of `text`, its pen starting at x
  // with the baseline at y.
  void render(const std::string& text, int pixelSize, bool monochrome, int x, int y,
              const std::function<void(int, int, float)>& plot) const {
    for (unsigned char c : text) {
      if (!loadGlyph(c, pixelSize, monochrome)) continue;
      const FT_GlyphSlot slot = face_->glyph;
      const FT_Bitmap& bitmap = slot->bitmap;
      for (unsigned row = 0; row < bitmap.rows; row++) {
        const unsigned char* line = bitmap.buffer + static_cast<long>(row) * bitmap.pitch;
        for (unsigned col = 0; col < bitmap.width; col++) {
          const float coverage = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                                     ? ((line[col / 8] & (0x80 >> (col % 8))) ? 1.0f : 0.0f)
                                     : line[col] / 255.0f;
          if (coverage > 0.0f) plot(x + slot->bitmap_left + static_cast<int>(col),
                                    y - slot->bitmap_top + static_cast<int>(row), coverage);
        }
      }
      x += static_cast<int>(slot->advance.x >> 6);
    }
  }

private:
  bool loadGlyph(unsigned char c, int pixelSize, bool monochrome) const {
    if (FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(pixelSize)) != 0) return false;
    const FT_Int32 flags = monochrome ? FT_LOAD_RENDER | FT_LOAD_TARGET_MONO : FT_LOAD_RENDER;
    return FT_Load_Char(face_, c, flags) == 0;
  }

  FT_Library library_ = nullptr;
  FT_Face face_ = nullptr;
};

// ---------------------------------------------------------------------------------------
// Painting into one rectangular area of a canvas, in that area's own coordinates;
// nothing lands outside the area.

struct Area {
  int x, y, w, h;
};

class Painter {
public:
  Painter(Canvas& canvas, Area area, const Font& font) : canvas_(canvas), area_(area), font_(font) {}

  void fill(const Shape& shape, Rgba colour) {
    constexpr int kSamples = 4;
    for (int j = 0; j < area_.h; j++) {
      for (int i = 0; i < area_.w; i++) {
        int hits = 0;
        for (int sy = 0; sy < kSamples; sy++) {
          for (int sx = 0; sx < kSamples; sx++) {
            if (shape(i + (sx + 0.5f) / kSamples, j + (sy + 0.5f) / kSamples)) hits++;
          }
        }
        if (hits > 0) canvas_.blend(area_.x + i, area_.y + j, colour, hits / float(kSamples * kSamples));
      }
    }
  }

  // Text with its pen starting at x and its baseline at y; a negative x centres it.
  void text(const std::string& s, int pixelSize, bool monochrome, int x, int y, Rgba colour) {
    if (x < 0) x = (area_.w - font_.width(s, pixelSize, monochrome)) / 2;
    font_.render(s, pixelSize, monochrome, x, y, [&](int px, int py, float coverage) {
      if (px < 0 || py < 0 || px >= area_.w || py >= area_.h) return;
      canvas_.blend(area_.x + px, area_.y + py, colour, coverage);
    });
  }

private:
  Canvas& canvas_;
  Area area_;
  const Font& font_;
};

// ---------------------------------------------------------------------------------------
// The sprite atlas. The interface draws each cell unscaled from its top-left corner, so
// the corners and sizes below are fixed; everything between the cells stays transparent.
// The explorer draws its 24 x 24 icons on 20-pixel rows, so those pictures keep to the
// top 19 rows of their cell.

constexpr int kAtlasWidth = 256;
constexpr int kAtlasHeight = 128;

void drawFolderIcon(Painter& p) {
  p.fill(roundedRect(2, 3, 10, 8, 1), kDeepBlue);
  p.fill(roundedRect(2, 5, 22, 17, 1.5f), kDeepBlue);
  p.fill(roundedRect(2, 8, 22, 18, 1.5f), kBlue);
}

void drawClipIcon(Painter& p) {
  p.fill(roundedRect(3, 3, 21, 17, 2), kPink);
  p.fill(polygon({{9.5f, 6}, {9.5f, 14}, {16, 10}}), kWhite);
}

// "Up one folder", beside the path in the explorer header.
void drawHeaderIcon(Painter& p) {
  p.fill(polygon({{2.5f, 9.5f}, {13.5f, 9.5f}, {8, 3}}), kBlue);
  p.fill(band({8, 9}, {8, 16}, 1.5f), kBlue);
  p.fill(band({6.5f, 14.5f}, {21, 14.5f}, 1.5f), kBlue);
}

void drawRemoveButton(Painter& p) {
  p.fill(roundedRect(0, 0, 20, 20, 3), kPink);
  p.fill(stroke({6.5f, 6.5f}, {13.5f, 13.5f}, 1.3f), kWhite);
  p.fill(stroke({13.5f, 6.5f}, {6.5f, 13.5f}, 1.3f), kWhite);
}

void drawScrollButton(Painter& p, bool up) {
  p.fill(roundedRect(1, 1, 23, 23, 3), kPink);
  const float tip = up ? 8 : 16, base = up ? 15.5f : 8.5f;
  p.fill(polygon({{6.5f, base}, {17.5f, base}, {12, tip}}), kWhite);
}

void drawScrollUp(Painter& p) { drawScrollButton(p, true); }
void drawScrollDown(Painter& p) { drawScrollButton(p, false); }

// An eye: look at the clip.
void drawPreviewButton(Painter& p) {
  p.fill(roundedRect(0, 0, 20, 20, 3), kBlue);
  p.fill(intersect(disc(10, 5.9f, 8.1f), disc(10, 14.1f, 8.1f)), kWhite);
  p.fill(disc(10, 10, 2.8f), kDark);
}

void drawCheckBox(Painter& p, bool on) {
  if (on) {
    p.fill(roundedRect(3, 3, 21, 21, 2), kPink);
    p.fill(stroke({7.5f, 12.5f}, {10.5f, 15.5f}, 1.4f), kWhite);
    p.fill(stroke({10.5f, 15.5f}, {16.5f, 8.5f}, 1.4f), kWhite);
  } else {
    p.fill(roundedRect(3, 3, 21, 21, 2), kWhite);
    p.fill(roundedRect(5, 5, 19, 19, 1), kDark);
  }
}

void drawCheckOff(Painter& p) { drawCheckBox(p, false); }
void drawCheckOn(Painter& p) { drawCheckBox(p, true); }

void drawRadio(Painter& p, bool on) {
  p.fill(disc(12, 12, 9), kWhite);
  p.fill(disc(12, 12, 7), kDark);
  if (on) p.fill(disc(12, 12, 4.5f), kPink);
}

void drawRadioOff(Painter& p) { drawRadio(p, false); }
void drawRadioOn(Painter& p) { drawRadio(p, true); }

// A pencil, on the pink title strip of a playlist.
void drawEditButton(Painter& p) {
  p.fill(roundedRect(0, 0, 20, 20, 3), kWhite);
  const Point tip{3.8f, 16.2f}, shaftStart{6.6f, 13.4f}, capStart{13.4f, 6.6f}, end{16, 4};
  constexpr float kHalfWidth = 2.4f, kOffset = kHalfWidth * 0.7071f;  // across the 45-degree shaft
  const Point shaftLeft{shaftStart.x - kOffset, shaftStart.y - kOffset};
  const Point shaftRight{shaftStart.x + kOffset, shaftStart.y + kOffset};
  p.fill(polygon({tip, shaftRight, shaftLeft}), kPanel);
  p.fill(band(shaftStart, capStart, kHalfWidth), kPanel);
  p.fill(band(capStart, end, kHalfWidth), kPink);
}

// The handle the camera entry is dragged by; the dragged item reads "CAMERA" too.
void drawCameraHandle(Painter& p) {
  p.fill(roundedRect(0, 0, 72, 24, 4), kPink);
  p.fill(roundedRect(8, 5.5f, 13, 9, 1), kWhite);
  p.fill(roundedRect(4, 8, 21, 19, 1.5f), kWhite);
  p.fill(disc(12.5f, 13.5f, 3.6f), kPink);
  p.fill(disc(12.5f, 13.5f, 1.8f), kWhite);
  p.text("CAMERA", 9, true, 26, 16, kWhite);
}

struct Cell {
  const char* role;
  Area area;
  bool fillsArea;  // the picture reaches every edge of the cell
  void (*draw)(Painter&);
};

const Cell kCells[] = {
    {"folder icon", {0, 0, 24, 24}, false, drawFolderIcon},
    {"playable clip icon", {24, 0, 24, 24}, false, drawClipIcon},
    {"explorer header icon", {192, 0, 24, 24}, false, drawHeaderIcon},
    {"remove clip button", {2, 25, 20, 20}, true, drawRemoveButton},
    {"scroll up button", {24, 24, 24, 24}, false, drawScrollUp},
    {"scroll down button", {48, 24, 24, 24}, false, drawScrollDown},
    {"preview clip button", {1, 49, 20, 20}, true, drawPreviewButton},
    {"check box off", {24, 48, 24, 24}, false, drawCheckOff},
    {"check box on", {48, 48, 24, 24}, false, drawCheckOn},
    {"radio button off", {72, 48, 24, 24}, false, drawRadioOff},
    {"radio button on", {96, 48, 24, 24}, false, drawRadioOn},
    {"edit name button", {2, 74, 20, 20}, true, drawEditButton},
    {"camera drag handle", {24, 72, 72, 24}, true, drawCameraHandle},
};

Canvas drawAtlas(const Font& font) {
  Canvas atlas(kAtlasWidth, kAtlasHeight, kClear);
  for (const Cell& cell : kCells) {
    Painter painter(atlas, cell.area, font);
    cell.draw(painter);
  }
  return atlas;
}

// ---------------------------------------------------------------------------------------
// The logos. The interface draws them over a black window with whatever blending is in
// force, so they are drawn over opaque black (smooth edges baked in) and then the black
// is made transparent: with blending on or off they look the same on that window, and
// the files keep an alpha channel as the atlas does.

// Two overlapping discs, the two layers being mixed, with a play mark where they meet.
void drawMark(Painter& p, float cx, float cy, float radius) {
  const float half = radius * 0.55f;
  const Shape left = disc(cx - half, cy, radius), right = disc(cx + half, cy, radius);
  p.fill(left, kPink);
  p.fill(right, kBlue);
  p.fill(intersect(left, right), kWhite);
  const float s = radius * 0.22f;
  p.fill(polygon({{cx - s * 0.7f, cy - s}, {cx - s * 0.7f, cy + s}, {cx + s, cy}}), kBlack);
}

Canvas drawMenuLogo(const Font& font) {
  Canvas logo(104, 104, kBlack);
  Painter p(logo, {0, 0, 104, 104}, font);
  drawMark(p, 52, 42, 25);
  p.text("Corvanel", 18, false, -1, 92, kWhite);
  logo.keyOutBlack();
  return logo;
}

Canvas drawIntroLogo(const Font& font) {
  Canvas logo(320, 240, kBlack);
  Painter p(logo, {0, 0, 320, 240}, font);
  drawMark(p, 160, 92, 58);
  p.text("CORVANEL", 40, false, -1, 200, kWhite);
  p.text("live video mixer", 12, false, -1, 224, kPink);
  logo.keyOutBlack();
  return logo;
}

// ---------------------------------------------------------------------------------------
// Files

unsigned char toByte(float v) {
  return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

bool savePng(const Canvas& canvas, const std::string& path) {
  FIBITMAP* bitmap = FreeImage_Allocate(canvas.width(), canvas.height(), 32, FI_RGBA_RED_MASK,
                                        FI_RGBA_GREEN_MASK, FI_RGBA_BLUE_MASK);
  if (!bitmap) return false;
  for (int y = 0; y < canvas.height(); y++) {
    // FreeImage keeps the bottom row first.
    BYTE* line = FreeImage_GetScanLine(bitmap, canvas.height() - 1 - y);
    for (int x = 0; x < canvas.width(); x++) {
      const Rgba& c = canvas.at(x, y);
      const unsigned char alpha = toByte(c.a);
      BYTE* px = line + 4 * x;
      // A fully transparent pixel carries no colour.
      px[FI_RGBA_RED] = alpha ? toByte(c.r) : 0;
      px[FI_RGBA_GREEN] = alpha ? toByte(c.g) : 0;
      px[FI_RGBA_BLUE] = alpha ? toByte(c.b) : 0;
      px[FI_RGBA_ALPHA] = alpha;
    }
  }
  const bool saved = FreeImage_Save(FIF_PNG, bitmap, path.c_str(), PNG_DEFAULT) != 0;
  FreeImage_Unload(bitmap);
  return saved;
}

bool inside(const Area& a, int x, int y) { return x >= a.x && y >= a.y && x < a.x + a.w && y < a.y + a.h; }

// Reads the written atlas back and checks that it has its size and an alpha channel,
// that every cell holds a picture, that the pictures meant to fill their cell reach all
// four of its edges, and that nothing but the cells is drawn.
bool checkAtlas(const std::string& path) {
  FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, path.c_str(), PNG_DEFAULT);
  if (!bitmap) {
    std::fprintf(stderr, "cannot read back %s\n", path.c_str());
    return false;
  }
  bool ok = true;
  const int width = static_cast<int>(FreeImage_GetWidth(bitmap));
  const int height = static_cast<int>(FreeImage_GetHeight(bitmap));
  if (width != kAtlasWidth || height != kAtlasHeight || FreeImage_GetBPP(bitmap) != 32) {
    std::fprintf(stderr, "%s: %d x %d at %u bits, expected %d x %d RGBA\n", path.c_str(), width, height,
                 FreeImage_GetBPP(bitmap), kAtlasWidth, kAtlasHeight);
    FreeImage_Unload(bitmap);
    return false;
  }
  const auto alphaAt = [&](int x, int y) {
    RGBQUAD c;
    FreeImage_GetPixelColor(bitmap, static_cast<unsigned>(x), static_cast<unsigned>(height - 1 - y), &c);
    return c.rgbReserved;
  };
  for (const Cell& cell : kCells) {
    int minX = cell.area.x + cell.area.w, minY = cell.area.y + cell.area.h, maxX = -1, maxY = -1;
    for (int y = cell.area.y; y < cell.area.y + cell.area.h; y++) {
      for (int x = cell.area.x; x < cell.area.x + cell.area.w; x++) {
        if (alphaAt(x, y) == 0) continue;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
      }
    }
    const bool empty = maxX < 0;
    const bool filled = minX == cell.area.x && minY == cell.area.y && maxX == cell.area.x + cell.area.w - 1 &&
                        maxY == cell.area.y + cell.area.h - 1;
    if (empty || (cell.fillsArea && !filled)) {
      std::fprintf(stderr, "%s: cell %s at (%d, %d) %d x %d is %s\n", path.c_str(), cell.role, cell.area.x,
                   cell.area.y, cell.area.w, cell.area.h, empty ? "empty" : "not filled to its edges");
      ok = false;
    }
  }
  for (int y = 0; y < height; y++) {
    for (int x = 0; x < width; x++) {
      if (alphaAt(x, y) == 0) continue;
      const bool inCell = std::any_of(std::begin(kCells), std::end(kCells),
                                      [&](const Cell& cell) { return inside(cell.area, x, y); });
      if (!inCell) {
        std::fprintf(stderr, "%s: pixel (%d, %d) lies outside every cell\n", path.c_str(), x, y);
        ok = false;
      }
    }
  }
  FreeImage_Unload(bitmap);
  return ok;
}

bool write(const Canvas& canvas, const std::string& path) {
  if (!savePng(canvas, path)) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("wrote %s (%d x %d)\n", path.c_str(), canvas.width(), canvas.height());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: %s <output ui folder> [font file]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::string fontPath = argc == 3 ? argv[2] : (folder / "volter").string();

  const Font font(fontPath);
  if (!font.loaded()) {
    std::fprintf(stderr, "cannot load the font %s\n", fontPath.c_str());
    return 1;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "cannot create %s: %s\n", folder.string().c_str(), error.message().c_str());
    return 1;
  }

  FreeImage_Initialise();
  const std::string atlasPath = (folder / "textureUI.png").string();
  bool ok = write(drawAtlas(font), atlasPath) && write(drawMenuLogo(font), (folder / "logo.png").string()) &&
            write(drawIntroLogo(font), (folder / "logo-Wendrivo.png").string());
  if (ok) {
    ok = checkAtlas(atlasPath);
    if (ok) std::printf("atlas check: all %zu cells in place\n", std::size(kCells));
  }
  FreeImage_DeInitialise();
  return ok ? 0 : 1;
}
