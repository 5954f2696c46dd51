#include "ofRenderer.h"
#include <algorithm>
#include <vector>
#include "ofDrawQueue.h"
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

using ofDrawQueue::Batch;
using ofDrawQueue::Kind;
using ofDrawQueue::Vertex;
using ofDrawQueue::kFill;
using ofDrawQueue::kGlyphs;
using ofDrawQueue::kImage;
using ofDrawQueue::kKinds;

// The program of each kind of draw.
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

// Opens a shape for a draw in the current blend mode and colour; its vertices follow.
void prepare(Kind kind, GLuint texture, bool rectangle) {
  const ofBlendMode mode = ofGraphicsState::blendMode();
  const bool blendFree = kind != kImage && ofGraphicsState::color().a == 1.f && ofDrawQueue::opaqueAlike(mode);
  ofDrawQueue::open(kind, texture, rectangle, blendFree, mode);
}

// Adds a vertex in the current colour, under the current translation.
void push(float x, float y, float s, float t) {
  const ofGraphicsState::Color& c = ofGraphicsState::color();
  const ofGraphicsState::Translation& at = ofGraphicsState::translation();
  ofDrawQueue::add(Vertex{x + at.x, y + at.y, s, t, c.r, c.g, c.b, c.a});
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
  ofDrawQueue::sent();
  ofDrawQueue::targetChanged();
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

std::vector<Vertex> triangles;

void draw(const Batch& batch) {
  ofDrawQueue::verticesOf(batch, triangles);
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
  const Vertex* v = triangles.data();
  glVertexAttribPointer(kPos, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &v->x);
  glVertexAttribPointer(kTex, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &v->s);
  glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), &v->r);
  glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangles.size()));
}

}  // namespace

void flush() {
  if (ofDrawQueue::empty()) return;
  for (const Batch& batch : ofDrawQueue::plan()) draw(batch);
  ofDrawQueue::sent();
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
  ofDrawQueue::targetChanged();
  glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
  glViewport(0, 0, t.width, t.height);
  ofGraphicsState::setTranslation(t.translateX, t.translateY);
}

void beginFrame() {
  setTarget(Target{0, windowWidth, windowHeight, 0, 0});
  ofGraphicsState::resetForFrame();
  const ofGraphicsState::Color& bg = ofGraphicsState::background();
  clear(bg.r, bg.g, bg.b, bg.a);
}

void clear(float r, float g, float b, float a) {
  flush();
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
  ofDrawQueue::targetClearedTo(r, g, b, a);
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
