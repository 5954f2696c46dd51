/*
 * Renders text in monochrome from the interface font file with FreeType and collects the set
 * pixels as window positions, moving the pen by each glyph's advance. A character that fails to
 * load is skipped without advancing. If the library or the face fails to load, the result is an
 * empty set.
 */
#include "text_mask.h"
#include <ft2build.h>
#include FT_FREETYPE_H

std::set<std::pair<int, int>> interfaceTextPixels(const std::string& text, int pixelSize, int x, int baseline) {
  std::set<std::pair<int, int>> pixels;
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) return pixels;
  FT_Face face = nullptr;
  const std::string file = std::string(CORVANEL_SOURCE_DIR) + "/data/ui/volter";
  if (FT_New_Face(library, file.c_str(), 0, &face) == 0) {
    // Sizes are in 26.6 fixed point at 72 dpi, so pixelSize * 64 gives pixelSize pixels per em.
    FT_Set_Char_Size(face, 0, pixelSize * 64, 72, 72);
    int pen = x;
    for (unsigned char c : text) {
      if (FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) continue;
      const FT_GlyphSlot g = face->glyph;
      for (unsigned row = 0; row < g->bitmap.rows; row++)
        for (unsigned col = 0; col < g->bitmap.width; col++)
          if (g->bitmap.buffer[row * g->bitmap.pitch + (col >> 3)] & (0x80 >> (col & 7)))
            pixels.insert({pen + g->bitmap_left + static_cast<int>(col), baseline - g->bitmap_top + static_cast<int>(row)});
      pen += static_cast<int>(g->advance.x >> 6);
    }
    FT_Done_Face(face);
  }
  FT_Done_FreeType(library);
  return pixels;
}
