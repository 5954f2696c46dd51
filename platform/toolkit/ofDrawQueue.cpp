#include "ofDrawQueue.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace ofDrawQueue {
namespace {

// A queued draw: its vertices, from first on in vertices, the box around them and its
// state; opaque when a blend-free rectangle.
struct Shape {
  size_t first, count;
  Box box;
  Kind kind;
  unsigned texture;
  bool blendFree;
  ofBlendMode blend;
  bool rectangle, opaque;
};
// Kept, as every buffer here, across frames, so that drawing allocates nothing once the
// largest frame has been seen.
std::vector<Vertex> vertices;
std::vector<Shape> shapes;

// Whether the target holds nothing but the colour it was last cleared to (as the bytes
// it stores), apart from the shapes queued since.
bool targetCleared = false;
std::array<long, 4> clearedTo{};

std::array<long, 4> storedBytes(float r, float g, float b, float a) {
  auto byte = [](float v) { return std::lround(std::clamp(v, 0.f, 1.f) * 255.f); };
  return {byte(r), byte(g), byte(b), byte(a)};
}

// A rectangle's two triangles, as a strip from the top-left corner makes them, in the
// colour of a vertex.
void appendRectangle(std::vector<Vertex>& out, const Vertex& like, const Box& b) {
  const std::pair<float, float> corners[] = {{b.x0, b.y0}, {b.x1, b.y0}, {b.x0, b.y1},
                                             {b.x0, b.y1}, {b.x1, b.y0}, {b.x1, b.y1}};
  for (const auto& [x, y] : corners) {
    Vertex v = like;
    v.x = x;
    v.y = y;
    out.push_back(v);
  }
}

bool overlap(const Box& a, const Box& b) { return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1; }

// A pixel is drawn when its centre lies in the shape, centres on a left or top edge
// included and on a right or bottom one left out: so a shape whose box lies within a
// rectangle draws no pixel the rectangle does not, and shapes whose boxes do not
// overlap share no pixel.
bool within(const Box& a, const Box& b) { return b.x0 <= a.x0 && a.x1 <= b.x1 && b.y0 <= a.y0 && a.y1 <= b.y1; }

Box unite(const Box& a, const Box& b) {
  return Box{std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// The parts of a box outside another that overlaps it: the bands above and below, then
// the two sides between them. With the overlap they cover the box once, cut along the
// other box's edges, so the pixels they draw are the box's pixels the other does not.
void subtract(const Box& p, const Box& c, std::vector<Box>& out) {
  if (c.y0 > p.y0) out.push_back(Box{p.x0, p.y0, p.x1, c.y0});
  if (c.y1 < p.y1) out.push_back(Box{p.x0, c.y1, p.x1, p.y1});
  const float y0 = std::max(p.y0, c.y0), y1 = std::min(p.y1, c.y1);
  if (c.x0 > p.x0) out.push_back(Box{p.x0, y0, c.x0, y1});
  if (c.x1 < p.x1) out.push_back(Box{c.x1, y0, p.x1, y1});
}

// What the opaque rectangles drawn after a shape leave of it: the whole shape, nothing,
// or a rectangle cut down to pieces.
enum class Fate { Whole, Hidden, Cut };
std::vector<Fate> fates;
std::vector<std::pair<size_t, size_t>> pieceRanges;  // a cut shape's pieces: first, count
std::vector<Box> pieces, covers, work, rest;

// The opaque rectangles each shape is tested against: the last ones drawn, up to this
// many, which keeps a frame of many draws from costing their square.
constexpr size_t kCovers = 512;

// A rectangle cut into more pieces than this is drawn whole instead: a fill behind a grid
// of small ones would otherwise become a piece for every gap.
constexpr size_t kPieces = 64;

// The fate of every shape, from the last back.
void cull() {
  fates.assign(shapes.size(), Fate::Whole);
  pieceRanges.resize(shapes.size());
  pieces.clear();
  covers.clear();
  for (size_t i = shapes.size(); i-- > 0;) {
    const Shape& shape = shapes[i];
    if (shape.rectangle) {
      work.assign(1, shape.box);
      bool cut = false;
      for (size_t c = 0; c < covers.size() && !work.empty(); c++) {
        rest.clear();
        for (const Box& p : work) {
          if (!overlap(p, covers[c])) {
            rest.push_back(p);
            continue;
          }
          cut = true;
          subtract(p, covers[c], rest);
        }
        work.swap(rest);
        if (work.size() > kPieces) {  // drawn whole, it is painted over all the same
          work.assign(1, shape.box);
          cut = false;
          break;
        }
      }
      if (work.empty()) {
        fates[i] = Fate::Hidden;
      } else if (cut) {
        fates[i] = Fate::Cut;
        pieceRanges[i] = {pieces.size(), work.size()};
        pieces.insert(pieces.end(), work.begin(), work.end());
      }
    } else {
      for (const Box& c : covers) {
        if (within(shape.box, c)) {
          fates[i] = Fate::Hidden;
          break;
        }
      }
    }
    // Hidden or cut, its whole box is still painted over, by it or by those after it.
    if (shape.opaque && covers.size() < kCovers) covers.push_back(shape.box);
  }
}

// Tests of a part of a rectangle against the shapes before it and their pieces: past
// them the part is taken to lie over one, which keeps a frame of many draws from costing
// their square.
constexpr int kUnderTests = 1024;

// Whether a box overlaps what is left of a shape drawn before it (or the tests ran out).
bool overlapsLeft(const Box& box, size_t i, int& tests) {
  if (--tests < 0) return true;
  if (fates[i] == Fate::Hidden || !overlap(box, shapes[i].box)) return false;
  if (fates[i] == Fate::Whole) return true;
  const auto [first, count] = pieceRanges[i];
  for (size_t k = first; k < first + count; k++)
    if (--tests < 0 || overlap(box, pieces[k])) return true;
  return false;
}

// An opaque rectangle in the colour the target was cleared to changes no pixel where no
// shape before it left anything: those parts are left out as well. What it cut from the
// shapes before it is not drawn either, so where it is left out nothing shows but the
// cleared colour, its own.
void skipOverCleared() {
  if (!targetCleared) return;
  for (size_t i = 0; i < shapes.size(); i++) {
    const Shape& shape = shapes[i];
    if (!shape.opaque || fates[i] == Fate::Hidden) continue;
    const Vertex& v = vertices[shape.first];
    if (storedBytes(v.r, v.g, v.b, v.a) != clearedTo) continue;
    work.clear();
    if (fates[i] == Fate::Whole) {
      work.push_back(shape.box);
    } else {
      const auto [first, count] = pieceRanges[i];
      work.assign(pieces.begin() + static_cast<std::ptrdiff_t>(first),
                  pieces.begin() + static_cast<std::ptrdiff_t>(first + count));
    }
    rest.clear();
    for (const Box& p : work) {
      int tests = kUnderTests;
      bool under = false;
      for (size_t j = 0; j < i && !under; j++) under = overlapsLeft(p, j, tests);
      if (under) rest.push_back(p);
    }
    if (rest.size() == work.size()) continue;
    if (rest.empty()) {
      fates[i] = Fate::Hidden;
      continue;
    }
    fates[i] = Fate::Cut;
    pieceRanges[i] = {pieces.size(), rest.size()};
    pieces.insert(pieces.end(), rest.begin(), rest.end());
  }
}

// A batch's shapes, linked in their order.
std::vector<Batch> batches;
std::vector<size_t> nextInBatch;

bool joins(const Shape& shape, const Batch& batch) {
  if (shape.kind != batch.kind || shape.texture != batch.texture) return false;
  if (batch.blendFixed) return shape.blendFree ? opaqueAlike(batch.blend) : shape.blend == batch.blend;
  return shape.blendFree || opaqueAlike(shape.blend);
}

// A shape placed ahead of a batch is tested against the batch's box, then against its
// shapes one by one, up to this many tests for the shape in all; past them it is taken
// to overlap, which keeps a frame of many draws from costing their square.
constexpr int kOverlapTests = 256;

bool overlapsBatch(const Box& box, const Batch& batch, int& tests) {
  if (--tests < 0) return true;
  if (!overlap(box, batch.box)) return false;
  for (size_t i = batch.firstShape;; i = nextInBatch[i]) {
    if (--tests < 0 || overlap(box, shapes[i].box)) return true;
    if (i == batch.lastShape) return false;
  }
}

// Gathers the shapes left into batches. A shape joins the latest batch it can share
// unless a shape in a batch after that one overlaps it: drawn earlier, it then changes
// no pixel a draw it passed over also touches, so every pixel comes out as in the order
// drawn.
void gather() {
  batches.clear();
  nextInBatch.assign(shapes.size(), 0);
  for (size_t i = 0; i < shapes.size(); i++) {
    if (fates[i] == Fate::Hidden) continue;
    const Shape& shape = shapes[i];
    Batch* into = nullptr;
    int tests = kOverlapTests;
    for (size_t b = batches.size(); b-- > 0;) {
      if (joins(shape, batches[b])) {
        into = &batches[b];
        break;
      }
      if (overlapsBatch(shape.box, batches[b], tests)) break;
    }
    if (into == nullptr) {
      batches.push_back(Batch{shape.kind, shape.texture, false, OF_BLENDMODE_DISABLED, shape.box, i, i});
      into = &batches.back();
    } else {
      nextInBatch[into->lastShape] = i;
      into->lastShape = i;
      into->box = unite(into->box, shape.box);
    }
    if (!shape.blendFree) {
      into->blendFixed = true;
      into->blend = shape.blend;
    }
  }
}

}  // namespace

bool opaqueAlike(ofBlendMode mode) { return mode == OF_BLENDMODE_DISABLED || mode == OF_BLENDMODE_ALPHA; }

void open(Kind kind, unsigned texture, bool rectangle, bool blendFree, ofBlendMode blend) {
  const float inf = std::numeric_limits<float>::infinity();
  shapes.push_back(Shape{vertices.size(), 0, Box{inf, inf, -inf, -inf}, kind, texture, blendFree, blend, rectangle,
                         rectangle && blendFree});
}

void add(const Vertex& v) {
  vertices.push_back(v);
  Shape& shape = shapes.back();
  shape.count++;
  shape.box = Box{std::min(shape.box.x0, v.x), std::min(shape.box.y0, v.y), std::max(shape.box.x1, v.x),
                  std::max(shape.box.y1, v.y)};
}

bool empty() { return shapes.empty(); }

void targetClearedTo(float r, float g, float b, float a) {
  targetCleared = true;
  clearedTo = storedBytes(r, g, b, a);
}

void targetChanged() { targetCleared = false; }

const std::vector<Batch>& plan() {
  cull();
  skipOverCleared();
  gather();
  return batches;
}

void verticesOf(const Batch& batch, std::vector<Vertex>& out) {
  out.clear();
  for (size_t i = batch.firstShape;; i = nextInBatch[i]) {
    const Shape& shape = shapes[i];
    if (fates[i] == Fate::Whole) {
      out.insert(out.end(), vertices.begin() + static_cast<std::ptrdiff_t>(shape.first),
                 vertices.begin() + static_cast<std::ptrdiff_t>(shape.first + shape.count));
    } else {
      const auto [first, count] = pieceRanges[i];
      for (size_t k = first; k < first + count; k++) appendRectangle(out, vertices[shape.first], pieces[k]);
    }
    if (i == batch.lastShape) break;
  }
}

void sent() {
  if (!batches.empty()) targetCleared = false;
  batches.clear();
  vertices.clear();
  shapes.clear();
}

}  // namespace ofDrawQueue
