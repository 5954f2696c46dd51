#include "ofRenderer.h"
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>
#include "ofGraphicsState.h"
#include "ofLog.h"

namespace ofRenderer {
namespace {

// Positions arrive translated, in target pixels; the target size turns them into clip
// space with y pointing down.
const char* kVertexShader = R"(#version 100
attribute vec2 aPos;
attribute vec2 aTex;
attribute vec4 aColor;
uniform vec2 uTargetSize;
varying vec2 vTex;
varying vec4 vColor;
void main() {
  vec2 p = aPos / uTargetSize;
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
  vTex = aTex;
  vColor = aColor;
}
)";

// The fragment shader of a batch, which holds draws of one kind: fills in their colour,
// images tinted by it, or glyphs in it whose texels below half coverage are not written
// at all, so their edges stay hard and the pixels around them keep what was there
// whatever the blending state.
const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D uImage;
uniform sampler2D uGlyphs;
varying vec2 vTex;
varying vec4 vColor;
void main() {
#if defined(IMAGE)
  gl_FragColor = texture2D(uImage, vTex) * vColor;
#else
#if defined(GLYPHS)
  if (texture2D(uGlyphs, vTex).a < 0.5) discard;
#endif
  gl_FragColor = vColor;
#endif
}
)";

enum Attribute : GLuint { kPos = 0, kTex = 1, kColor = 2 };
enum Unit : int { kImageUnit = 0, kGlyphUnit = 1 };

struct Vertex {
  float x, y, s, t;
  float r, g, b, a;
};

// The kinds of draw, each with its program.
enum Kind { kFill, kImage, kGlyphs, kKinds };
const char* const kKindDefines[kKinds] = {"", "#define IMAGE\n", "#define GLYPHS\n"};
struct Program {
  GLuint id = 0;
  GLint targetSize = -1;
  float sentWidth = -1, sentHeight = -1;
};
Program programs[kKinds];
GLuint programInUse = 0;
Target target{0, 0, 0, 0, 0};
int windowWidth = 0, windowHeight = 0;
bool ready = false;

// GL state as last set through here, so that draw calls skip what is already set.
GLuint bound[2] = {0, 0};
bool blendKnown = false;
ofBlendMode blendApplied = OF_BLENDMODE_DISABLED;

// Draws are held until a flush, as shapes: a shape is one draw, its vertices, the box
// around them and the state it needs. A fill of one colour over exactly its box is a
// rectangle; an opaque one writes its colour whatever lies under it. At the flush the
// parts of shapes that opaque rectangles drawn after them paint over are cut away, and
// the rest are gathered into batches of one kind and state, one draw call each: the
// software renderer's costs are its pixels, the texture reads its shaders make for them
// and its draw calls. Kept across frames, so that drawing allocates nothing once the
// largest frame has been seen.
struct Box {
  float x0, y0, x1, y1;
};
struct Shape {
  size_t first, count;
  Box box;
  Kind kind;
  GLuint texture;
  // A shape of full alpha under blending off or alpha blending, which comes out the same
  // under either (source times one plus target times zero); else the mode it needs.
  bool blendFree;
  ofBlendMode blend;
  bool rectangle, opaque;
};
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

void compileLogged(GLuint shader) {
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512];
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    ofLogError("renderer") << "shader: " << log;
  }
}

GLuint compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  compileLogged(shader);
  return shader;
}

Program link(Kind kind) {
  Program p;
  p.id = glCreateProgram();
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  const char* parts[] = {"#version 100\n", kKindDefines[kind], kFragmentShader};
  GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(fs, 3, parts, nullptr);
  compileLogged(fs);
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glBindAttribLocation(p.id, kPos, "aPos");
  glBindAttribLocation(p.id, kTex, "aTex");
  glBindAttribLocation(p.id, kColor, "aColor");
  glLinkProgram(p.id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[512];
    glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    ofLogError("renderer") << "program: " << log;
  }
  p.targetSize = glGetUniformLocation(p.id, "uTargetSize");
  // The samplers read their units for good.
  glUseProgram(p.id);
  if (GLint image = glGetUniformLocation(p.id, "uImage"); image >= 0) glUniform1i(image, kImageUnit);
  if (GLint glyphs = glGetUniformLocation(p.id, "uGlyphs"); glyphs >= 0) glUniform1i(glyphs, kGlyphUnit);
  return p;
}

void bindUnit(int unit, GLuint texture) {
  if (bound[unit] == texture) return;
  if (unit != kImageUnit) glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, texture);
  if (unit != kImageUnit) glActiveTexture(GL_TEXTURE0);
  bound[unit] = texture;
}

void applyBlend(ofBlendMode mode) {
  if (blendKnown && mode == blendApplied) return;
  blendKnown = true;
  blendApplied = mode;
  if (mode == OF_BLENDMODE_DISABLED) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  glBlendEquation(mode == OF_BLENDMODE_SUBTRACT ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
  switch (mode) {
    case OF_BLENDMODE_ALPHA:
      // Colour by source alpha; the target's alpha accumulates coverage, so a frame
      // buffer drawn later keeps the right transparency.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
      break;
    case OF_BLENDMODE_ADD:
    case OF_BLENDMODE_SUBTRACT:  // target minus source times its alpha
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      break;
    case OF_BLENDMODE_MULTIPLY: glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA); break;
    case OF_BLENDMODE_SCREEN: glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE); break;
    default: break;
  }
}

// The modes under which a source of full alpha writes itself, alpha included.
bool opaqueAlike(ofBlendMode mode) { return mode == OF_BLENDMODE_DISABLED || mode == OF_BLENDMODE_ALPHA; }

// Opens a shape for a draw; its vertices follow.
void prepare(Kind kind, GLuint texture, bool rectangle) {
  const ofBlendMode mode = ofGraphicsState::blendMode();
  const bool blendFree = kind != kImage && ofGraphicsState::color().a == 1.f && opaqueAlike(mode);
  const float inf = std::numeric_limits<float>::infinity();
  shapes.push_back(Shape{vertices.size(), 0, Box{inf, inf, -inf, -inf}, kind, texture, blendFree, mode, rectangle,
                         rectangle && blendFree});
}

// Adds a vertex to the open shape.
void push(float x, float y, float s, float t) {
  const ofGraphicsState::Color& c = ofGraphicsState::color();
  const ofGraphicsState::Translation& at = ofGraphicsState::translation();
  const Vertex v{x + at.x, y + at.y, s, t, c.r, c.g, c.b, c.a};
  vertices.push_back(v);
  Shape& shape = shapes.back();
  shape.count++;
  shape.box = Box{std::min(shape.box.x0, v.x), std::min(shape.box.y0, v.y), std::max(shape.box.x1, v.x),
                  std::max(shape.box.y1, v.y)};
}

// A rectangle's two triangles, as a strip from the top-left corner makes them, in the
// colour of a vertex.
void appendRectangle(std::vector<Vertex>& out, const Vertex& like, const Box& b) {
  for (const auto& [x, y] : {std::pair{b.x0, b.y0}, {b.x1, b.y0}, {b.x0, b.y1}, {b.x0, b.y1}, {b.x1, b.y0}, {b.x1, b.y1}}) {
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

// A run of shapes drawn with one call, linked through nextInBatch in their order. A
// batch needs its blend mode once one of its shapes is not blend-free.
struct Batch {
  Kind kind;
  GLuint texture;
  bool blendFixed;
  ofBlendMode blend;
  Box box;  // around its shapes
  size_t firstShape, lastShape;
};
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

// Strips and fans as the triangles GL makes of them, vertices in GL's order.
template <typename F>
void forEachTriangle(int vertexCount, GLenum mode, F&& triangle) {
  if (mode == GL_TRIANGLES) {
    for (int i = 0; i + 2 < vertexCount; i += 3) triangle(i, i + 1, i + 2);
  } else if (mode == GL_TRIANGLE_FAN) {
    for (int i = 2; i < vertexCount; i++) triangle(0, i - 1, i);
  } else {
    for (int i = 2; i < vertexCount; i++) i % 2 == 0 ? triangle(i - 2, i - 1, i) : triangle(i - 1, i - 2, i);
  }
}

}  // namespace

void init(int width, int height) {
  windowWidth = width;
  windowHeight = height;
  for (int k = 0; k < kKinds; k++) programs[k] = link(static_cast<Kind>(k));
  glUseProgram(0);
  programInUse = 0;
  // A new context starts with nothing bound.
  bound[kImageUnit] = bound[kGlyphUnit] = 0;
  blendKnown = false;
  vertices.clear();
  shapes.clear();
  targetCleared = false;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  target = Target{0, width, height, 0, 0};
  glViewport(0, 0, width, height);
  // Vertices come from client memory throughout, every attribute from the batch drawn.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glActiveTexture(GL_TEXTURE0);
  for (GLuint a : {kPos, kTex, kColor}) glEnableVertexAttribArray(a);
  applyBlend(ofGraphicsState::blendMode());
  ready = true;
}

bool isReady() { return ready; }

namespace {

std::vector<Vertex> sent;

void draw(const Batch& batch) {
  sent.clear();
  for (size_t i = batch.firstShape;; i = nextInBatch[i]) {
    const Shape& shape = shapes[i];
    if (fates[i] == Fate::Whole) {
      sent.insert(sent.end(), vertices.begin() + shape.first, vertices.begin() + shape.first + shape.count);
    } else {
      const auto [first, count] = pieceRanges[i];
      for (size_t k = first; k < first + count; k++) appendRectangle(sent, vertices[shape.first], pieces[k]);
    }
    if (i == batch.lastShape) break;
  }
  // A batch that needs no blend mode is drawn without blending, which costs least.
  applyBlend(batch.blendFixed ? batch.blend : OF_BLENDMODE_DISABLED);
  Program& p = programs[batch.kind];
  if (programInUse != p.id) {
    glUseProgram(p.id);
    programInUse = p.id;
  }
  const float w = static_cast<float>(target.width), h = static_cast<float>(target.height);
  if (w != p.sentWidth || h != p.sentHeight) {
    glUniform2f(p.targetSize, w, h);
    p.sentWidth = w;
    p.sentHeight = h;
  }
  if (batch.kind == kImage) bindUnit(kImageUnit, batch.texture);
  if (batch.kind == kGlyphs) bindUnit(kGlyphUnit, batch.texture);
  const Vertex* v = sent.data();
  glVertexAttribPointer(kPos, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &v->x);
  glVertexAttribPointer(kTex, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &v->s);
  glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), &v->r);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(sent.size()));
}

}  // namespace

void flush() {
  if (shapes.empty()) return;
  cull();
  skipOverCleared();
  gather();
  for (const Batch& batch : batches) draw(batch);
  if (!batches.empty()) targetCleared = false;
  vertices.clear();
  shapes.clear();
}

void bindTexture(GLuint texture) {
  flush();
  bindUnit(kImageUnit, texture);
}

void deleteTexture(GLuint texture) {
  flush();
  glDeleteTextures(1, &texture);
  // GL unbinds a deleted texture, and a later one may get the same name.
  for (GLuint& b : bound)
    if (b == texture) b = 0;
}

Target currentTarget() {
  Target t = target;
  t.translateX = ofGraphicsState::translation().x;
  t.translateY = ofGraphicsState::translation().y;
  return t;
}

void setTarget(const Target& t) {
  flush();
  target = t;
  targetCleared = false;
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glViewport(0, 0, t.width, t.height);
  ofGraphicsState::setTranslation(t.translateX, t.translateY);
}

void beginFrame() {
  setTarget(Target{0, windowWidth, windowHeight, 0, 0});
  ofGraphicsState::resetMatrixStack();
  const ofGraphicsState::Color& bg = ofGraphicsState::background();
  clear(bg.r, bg.g, bg.b, bg.a);
}

void clear(float r, float g, float b, float a) {
  flush();
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
  targetCleared = true;
  clearedTo = storedBytes(r, g, b, a);
}

void drawTriangles(const float* xy, int vertexCount, GLenum mode) {
  if (!ready || vertexCount < 3) return;
  prepare(kFill, 0, false);
  forEachTriangle(vertexCount, mode, [xy](int a, int b, int c) {
    for (int i : {a, b, c}) push(xy[2 * i], xy[2 * i + 1], 0, 0);
  });
}

void fillRectangle(float x, float y, float w, float h) {
  if (!ready || w == 0 || h == 0) return;
  prepare(kFill, 0, true);
  // The strip (x, y), (x + w, y), (x, y + h), (x + w, y + h) as its two triangles.
  push(x, y, 0, 0);
  push(x + w, y, 0, 0);
  push(x, y + h, 0, 0);
  push(x, y + h, 0, 0);
  push(x + w, y, 0, 0);
  push(x + w, y + h, 0, 0);
}

void drawTexturedQuad(GLuint texture, float x, float y, float w, float h, float s0, float t0, float s1, float t1) {
  if (!ready || texture == 0) return;
  prepare(kImage, texture, false);
  // The strip (x, y), (x + w, y), (x, y + h), (x + w, y + h) as its two triangles.
  push(x, y, s0, t0);
  push(x + w, y, s1, t0);
  push(x, y + h, s0, t1);
  push(x, y + h, s0, t1);
  push(x + w, y, s1, t0);
  push(x + w, y + h, s1, t1);
}

void drawGlyphs(GLuint texture, const float* xyst, int vertexCount) {
  if (!ready || texture == 0 || vertexCount <= 0) return;
  prepare(kGlyphs, texture, false);
  for (int i = 0; i < vertexCount; i++, xyst += 4) push(xyst[0], xyst[1], xyst[2], xyst[3]);
}

void readPixels(int width, int height, unsigned char* out) {
  flush();
  const size_t row = static_cast<size_t>(width) * 4;
  static std::vector<unsigned char> bottomFirst;
  bottomFirst.resize(row * height);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
  for (int y = 0; y < height; y++) {
    const unsigned char* src = bottomFirst.data() + row * (height - 1 - y);
    std::copy(src, src + row, out + row * y);
  }
}

}  // namespace ofRenderer
