/*
 * Loads a font with FreeType, falling back to a fontconfig match when the file fails. It renders
 * codes 32 to 127 (or to 255) once, packs their alpha bitmaps in shelves into one atlas texture,
 * and keeps each glyph's metrics and atlas coordinates in a Face. drawStrings walks text through
 * ofTextLayout, turns each glyph that shows into two triangles of x, y, s, t vertices, and hands
 * them all to the renderer in one call. load drops the previous face before it starts, so a failed
 * load leaves the font unloaded.
 */
#include "ofTrueTypeFont.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include <algorithm>
#include <cmath>
#include <atomic>
#include <filesystem>
#include <vector>
#include "ofLog.h"
#include "ofRenderer.h"
#include "ofSystemFont.h"
#include "ofTextLayout.h"
#include "ofTexture.h"
#include "ofUtf8.h"
#include "ofUtils.h"

namespace {
// Resolution load uses when its dpi argument is not positive; being atomic, it can be set and read
// from different threads without a data race.
std::atomic<int> globalDpi{96};
constexpr int kFirstCode = 32;
constexpr int kLastCode = 255;
constexpr int kAtlasWidth = 512;
// Its glyph is drawn for codes above 255 and for codes the font lacks.
constexpr int kMissing = '?';
}  // namespace

struct ofTrueTypeFont::Face {
  struct Glyph {
    int left = 0, top = 0, width = 0, height = 0, advance = 0;
    float s0 = 0, t0 = 0, s1 = 0, t1 = 0;
    bool present = false;  // the font has a glyph for this code
  };
  // The glyph drawn for a code point: its own, else the one of '?'.
  const Glyph& glyphFor(uint32_t code) const {
    // When '?' itself is absent, its zeroed glyph draws nothing and moves the pen by 0.
    if (code <= static_cast<uint32_t>(kLastCode) && glyphs[code].present) return glyphs[code];
    return glyphs[kMissing];
  }
  Glyph glyphs[kLastCode + 1];
  ofTexture atlas;
  int lineHeight = 0;
  int ascender = 0;
  ofTextLayout::Reach reach{0, 0, 0};  // of every glyph that draws
  // Reused by drawString so drawing text allocates nothing once warmed up.
  mutable std::vector<float> vertices;
};

ofTrueTypeFont::ofTrueTypeFont() = default;
ofTrueTypeFont::~ofTrueTypeFont() = default;

void ofTrueTypeFont::setGlobalDpi(int dpi) { globalDpi = dpi; }

bool ofTrueTypeFont::load(const std::string& path, int size, bool antialiased, bool fullCharacterSet, bool,
                          float, int dpi) {
  face_.reset();
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return false;
  FT_Face ft = nullptr;
  // The path is resolved against the data folder first.
  if (FT_New_Face(library, ofToDataPath(path).c_str(), 0, &ft) != 0) {
    // A missing or unreadable file: the system font of that name, or the nearest one.
    const std::string system = ofSystemFontFile(std::filesystem::path(path).filename().string());
    if (system.empty() || FT_New_Face(library, system.c_str(), 0, &ft) != 0) {
      ofLogWarning("ofTrueTypeFont") << "could not load " << path << " nor a system font of that name";
      FT_Done_FreeType(library);
      return false;
    }
    ofLogNotice("ofTrueTypeFont") << "could not load " << path << ", using " << system;
  }
  const int resolution = dpi > 0 ? dpi : globalDpi.load();
  // The size is given in 26.6 fixed point, so 12 becomes 768, at the same resolution both ways.
  FT_Set_Char_Size(ft, 0, size * 64, resolution, resolution);

  auto face = std::make_unique<Face>();
  // Shifting by 6 drops the 26.6 fraction: a height of 1088 gives 17 pixels.
  face->lineHeight = static_cast<int>(ft->size->metrics.height >> 6);
  face->ascender = static_cast<int>(ft->size->metrics.ascender >> 6);
  const int lastCode = fullCharacterSet ? kLastCode : 127;
  const FT_Int32 loadFlags = FT_LOAD_RENDER | (antialiased ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO);

  // Glyph bitmaps as alpha coverage, packed into shelves of one atlas texture.
  std::vector<std::vector<unsigned char>> bitmaps(lastCode + 1);
  // Glyphs start one pixel in and are followed by one empty pixel, so neighbouring glyphs in the
  // atlas never touch.
  int penX = 1, penY = 1, shelf = 0;
  for (int code = kFirstCode; code <= lastCode; code++) {
    // Codes 128..255 are Latin-1, the same numbers in Unicode.
    if (FT_Get_Char_Index(ft, static_cast<FT_ULong>(code)) == 0) continue;
    if (FT_Load_Char(ft, static_cast<FT_ULong>(code), loadFlags) != 0) continue;
    FT_GlyphSlot slot = ft->glyph;
    Face::Glyph& g = face->glyphs[code];
    g.present = true;
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.width = static_cast<int>(slot->bitmap.width);
    g.height = static_cast<int>(slot->bitmap.rows);
    g.advance = static_cast<int>(slot->advance.x >> 6);
    std::vector<unsigned char>& bits = bitmaps[code];
    bits.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; y++) {
      const unsigned char* row = slot->bitmap.buffer + y * slot->bitmap.pitch;
      for (int x = 0; x < g.width; x++) {
        // Mono bitmaps pack 8 pixels a byte, high bit first: x = 10 reads bit 0x80 >> 2 = 0x20 of
        // byte 1, widened to 0 or 255.
        unsigned char v = slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0)
                                                                         : row[x];
        bits[static_cast<size_t>(y) * g.width + x] = v;
      }
    }
    // When the glyph and its gap would pass 512, a new shelf starts under the tallest glyph of
    // this one: a tallest of 20 moves penY down by 21.
    if (penX + g.width + 1 > kAtlasWidth) {
      penX = 1;
      penY += shelf + 1;
      shelf = 0;
    }
    // These hold pixel positions for now; they become texture coordinates once the atlas height is
    // known.
    g.s0 = static_cast<float>(penX);
    g.t0 = static_cast<float>(penY);
    penX += g.width + 1;
    shelf = std::max(shelf, g.height);
  }
  FT_Done_Face(ft);
  FT_Done_FreeType(library);
  // Only glyphs with pixels count: reach keeps the leftmost start (0 at most), above the highest
  // top, and below the deepest drop under the baseline.
  for (int code = kFirstCode; code <= lastCode; code++) {
    const Face::Glyph& g = face->glyphs[code];
    if (g.width <= 0 || g.height <= 0) continue;
    face->reach.reach = std::min(face->reach.reach, static_cast<float>(g.left));
    face->reach.above = std::max(face->reach.above, static_cast<float>(g.top));
    face->reach.below = std::max(face->reach.below, static_cast<float>(g.height - g.top));
  }

  // The last shelf plus its gap: penY 100 with a shelf of 18 gives 119 rows.
  const int atlasHeight = penY + shelf + 1;
  std::vector<unsigned char> atlas(static_cast<size_t>(kAtlasWidth) * atlasHeight, 0);
  for (int code = kFirstCode; code <= lastCode; code++) {
    Face::Glyph& g = face->glyphs[code];
    // Absent glyphs have a zero size here, so they copy nothing and get texture coordinates of 0.
    const int x0 = static_cast<int>(g.s0), y0 = static_cast<int>(g.t0);
    for (int y = 0; y < g.height; y++)
      std::copy_n(bitmaps[code].data() + static_cast<size_t>(y) * g.width, g.width,
                  atlas.data() + static_cast<size_t>(y0 + y) * kAtlasWidth + x0);
    g.s0 = x0 / static_cast<float>(kAtlasWidth);
    // Divided by the final height: a y0 of 1 in 119 rows gives t0 of about 0.0084.
    g.t0 = y0 / static_cast<float>(atlasHeight);
    g.s1 = (x0 + g.width) / static_cast<float>(kAtlasWidth);
    g.t1 = (y0 + g.height) / static_cast<float>(atlasHeight);
  }
  // Set before loadData, so the allocation loadData makes takes nearest filtering.
  face->atlas.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
  face->atlas.loadData(atlas.data(), kAtlasWidth, atlasHeight, GL_ALPHA);
  // The face is published only once it is complete.
  face_ = std::move(face);
  return true;
}

bool ofTrueTypeFont::isLoaded() const { return face_ != nullptr; }

float ofTrueTypeFont::getLineHeight() const { return face_ ? static_cast<float>(face_->lineHeight) : 0.f; }

void ofTrueTypeFont::drawString(const std::string& text, float x, float y) const { drawStrings({text}, x, y); }

void ofTrueTypeFont::drawStrings(std::initializer_list<std::string_view> pieces, float x, float y) const {
  if (!face_) return;
  std::vector<float>& v = face_->vertices;
  v.clear();
  const ofTextLayout::Area area = ofTextLayout::visibleArea();
  const auto next = [](std::string_view piece, size_t& at) { return ofUTF8Next(piece, at); };
  const auto place = [&](uint32_t c, float& penX, float baseline) {
    // Control codes other than the newline, which walk handles, take no room and draw nothing.
    if (c < kFirstCode) return;
    const Face::Glyph& g = face_->glyphFor(c);
    // Glyph box from pen and baseline: left 1, top 10 and size 8 x 12 at pen 100 and baseline 50
    // give x 101 to 109 and y 40 to 52.
    const float x0 = penX + g.left, y0 = baseline - g.top, x1 = x0 + g.width, y1 = y0 + g.height;
    // The pen advances before culling, so glyphs that are off the area or have no pixels still
    // move it.
    penX += g.advance;
    if (g.width <= 0 || g.height <= 0 || x1 <= area.x0 || x0 >= area.x1 || y1 <= area.y0 || y0 >= area.y1) return;
    // Two triangles, (x0,y0)(x1,y0)(x0,y1) and (x1,y0)(x1,y1)(x0,y1), make six vertices of x, y,
    // s, t.
    const float quad[] = {x0, y0, g.s0, g.t0, x1, y0, g.s1, g.t0, x0, y1, g.s0, g.t1,
                          x1, y0, g.s1, g.t0, x1, y1, g.s1, g.t1, x0, y1, g.s0, g.t1};
    v.insert(v.end(), quad, quad + 24);
  };
  // Whole pixels keep the unsmoothed glyphs crisp.
  ofTextLayout::walk(pieces, std::floor(x + 0.5f), std::floor(y + 0.5f), static_cast<float>(face_->lineHeight),
                     face_->reach, area, next, place);
  // Each glyph adds 24 floats, so size / 4 counts vertices; when nothing shows, the count is 0.
  ofRenderer::drawGlyphs(face_->atlas.getTextureId(), v.data(), static_cast<int>(v.size() / 4));
}

ofRectangle ofTrueTypeFont::getStringBoundingBox(const std::string& text, float x, float y, bool) const {
  // An empty text yields an empty box at (x, y).
  if (!face_ || text.empty()) return ofRectangle(x, y, 0, 0);
  int width = 0, lineWidth = 0, lines = 1;
  for (size_t at = 0; at < text.size();) {
    const uint32_t c = ofUTF8Next(text, at);
    if (c == '\n') {
      lines++;
      lineWidth = 0;
      continue;
    }
    // Widths sum advances, not inked extents; codes below 32 add nothing.
    if (c >= kFirstCode) lineWidth += face_->glyphFor(c).advance;
    width = std::max(width, lineWidth);
  }
  // The top is the baseline y less the ascender, and the height is lineHeight per line, so three
  // lines of 17 give 51.
  return ofRectangle(x, y - face_->ascender, static_cast<float>(width),
                     static_cast<float>(face_->lineHeight * lines));
}
