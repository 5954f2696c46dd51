#pragma once
// Internal to the toolkit layer: the walk of a text's characters that the fonts share,
// which lays out only what can show in the current target. A text draws in time and
// memory that grow with what shows of it, never with what it holds: lines wholly above
// or below the target are passed over to their end, the rest of a line is once the pen
// has gone past the target's right edge, and no line after one below the target is
// looked at. A line is looked through for its end for at most kPassOverBytes: when it
// runs on further, nothing after it is drawn, so that a text of any length costs no more
// than that. Left of the target the characters are still walked for their advances, but
// nothing is queued for them.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace ofTextLayout {

// The target's pixels in the coordinates text is drawn at (the current translation
// taken off): x0 <= x < x1, y0 <= y < y1.
struct Area {
  float x0, y0, x1, y1;
};
Area visibleArea();

// Far more than any line that shows holds, and looked through in microseconds.
constexpr size_t kPassOverBytes = 64 * 1024;

// What any glyph of a font covers around its pen position and baseline: from `reach`
// right of the pen (negative when a glyph starts left of it) and from `above` over the
// baseline to `below` under it. Advances are never negative.
struct Reach {
  float reach, above, below;
};

// Walks the pieces as one text from the pen at (x, baseline): `next(piece, at)` reads
// one character and moves at past it; each "\n" starts a new line lineHeight lower at
// x; every other character goes to `place(c, penX, baseline)`, which draws it where it
// shows and moves penX by its advance. A character may not span two pieces.
template <typename Next, typename Place>
void walk(std::initializer_list<std::string_view> pieces, float x, float baseline, float lineHeight, const Reach& r,
          const Area& area, Next&& next, Place&& place) {
  float penX = x;
  if (baseline - r.above >= area.y1) return;
  // Whether the rest of the line cannot show: passed over up to its "\n".
  bool passOver = baseline + r.below <= area.y0;
  size_t passedOver = 0;  // bytes of the line looked through so far
  for (std::string_view piece : pieces) {
    for (size_t at = 0; at < piece.size();) {
      if (passOver) {
        const std::string_view rest = piece.substr(at, kPassOverBytes - passedOver);
        const size_t end = rest.find('\n');
        if (end == std::string_view::npos) {
          passedOver += rest.size();
          if (passedOver >= kPassOverBytes) return;
          break;
        }
        at += end;
      }
      const uint32_t c = next(piece, at);
      if (c == '\n') {
        penX = x;
        baseline += lineHeight;
        if (baseline - r.above >= area.y1) return;  // so does every later line
        passOver = baseline + r.below <= area.y0;
        passedOver = 0;
        continue;
      }
      place(c, penX, baseline);
      // Every later glyph of the line starts at or past the right edge.
      if (penX + r.reach >= area.x1) passOver = true;
    }
  }
}

}  // namespace ofTextLayout
