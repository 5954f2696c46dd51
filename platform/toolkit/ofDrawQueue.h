#pragma once
// Internal to the toolkit layer: the renderer's draws held until they are sent, and the
// order and grouping they are sent in. No GL here.
//
// A shape is one draw: its vertices, the box around them and the state it needs. A fill
// of one colour over exactly its box is a rectangle; an opaque one writes its colour
// whatever lies under it. When the shapes are sent, the parts that opaque rectangles
// drawn after them paint over are cut away, and so are the parts of opaque rectangles in
// the colour the target was cleared to that lie over nothing drawn since; the rest are
// gathered into batches of one kind and state, one draw call each, a shape taken ahead of
// others only where it overlaps none of them. The pixels come out as drawn in order,
// and a software renderer, whose costs are its pixels, the texture reads its shaders make
// for them and its draw calls, has far fewer of each.
#include <cstddef>
#include <vector>
#include "ofConstants.h"

namespace ofDrawQueue {

// The kinds of draw, each drawn by a program of its own.
enum Kind { kFill, kImage, kGlyphs, kKinds };

struct Vertex {
  float x, y, s, t;
  float r, g, b, a;
};

struct Box {
  float x0, y0, x1, y1;
};

// Shapes sent with one draw call, in their order. A batch needs its blend mode once one
// of its shapes is not blend-free; else it may be drawn without blending.
struct Batch {
  Kind kind;
  unsigned texture;
  bool blendFixed;
  ofBlendMode blend;
  Box box;  // around its shapes
  size_t firstShape, lastShape;
};

// The modes under which a source of full alpha writes itself, alpha included.
bool opaqueAlike(ofBlendMode mode);

// Opens a shape; its vertices follow. Blend-free: of full alpha, a fill or glyphs, under
// blending off or alpha blending, so that it comes out the same under either (source
// times one plus target times zero); else it needs blend.
void open(Kind kind, unsigned texture, bool rectangle, bool blendFree, ofBlendMode blend);
// Adds a vertex, in target pixels, to the open shape.
void add(const Vertex& v);
bool empty();

// The target now holds only the colour it was cleared to; or anything at all.
void targetClearedTo(float r, float g, float b, float a);
void targetChanged();

// The batches to send the queued shapes in, in order, and the triangles of each.
const std::vector<Batch>& plan();
void verticesOf(const Batch& batch, std::vector<Vertex>& out);
// Forgets the queued shapes once sent: the target then holds what they drew.
void sent();

}  // namespace ofDrawQueue
