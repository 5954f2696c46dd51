#include "ofRenderer.h"
#include <cmath>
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
attribute vec2 aKind;
uniform vec2 uTargetSize;
varying vec2 vTex;
varying vec4 vColor;
varying vec2 vKind;
void main() {
  vec2 p = aPos / uTargetSize;
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
  vTex = aTex;
  vColor = aColor;
  vKind = aKind;
}
)";

// The fragment shader of a queue, built for the kinds of draw it holds so that a queue
// pays only for the texture reads and tests its draws need. A vertex's kind is (image,
// glyph): (0, 0) fills with its colour, (1, 0) tints the image texel, (0, 1) is a glyph in
// its colour whose texels below half coverage are not written at all, so its edges stay
// hard and the pixels around it keep what was there whatever the blending state. The
// kind is the same at every vertex of a triangle, so each weight is exactly 0 or 1 at
// every pixel.
const char* kFragmentShader = R"(
precision mediump float;
uniform sampler2D uImage;
uniform sampler2D uGlyphs;
varying vec2 vTex;
varying vec4 vColor;
varying vec2 vKind;
void main() {
#ifdef IMAGE_ONLY
  gl_FragColor = texture2D(uImage, vTex) * vColor;
#else
  vec4 color = vColor;
#ifdef IMAGE
  color *= mix(vec4(1.0), texture2D(uImage, vTex), vKind.x);
#endif
#ifdef GLYPHS
  if (vKind.y > 0.5 && texture2D(uGlyphs, vTex).a < 0.5) discard;
#endif
  gl_FragColor = color;
#endif
}
)";

enum Attribute : GLuint { kPos = 0, kTex = 1, kColor = 2, kKind = 3 };
enum Unit : int { kImageUnit = 0, kGlyphUnit = 1 };

struct Vertex {
  float x, y, s, t;
  float r, g, b, a;
  float image, glyph;
};

// The programs by what their queue holds.
enum Shading { kFills, kImageOnly, kImageAndFills, kGlyphsAndFills, kAll, kShadings };
const char* const kShadingDefines[kShadings] = {"", "#define IMAGE_ONLY\n", "#define IMAGE\n", "#define GLYPHS\n",
                                                "#define IMAGE\n#define GLYPHS\n"};
struct Program {
  GLuint id = 0;
  GLint targetSize = -1;
  float sentWidth = -1, sentHeight = -1;
};
Program programs[kShadings];
GLuint programInUse = 0;
Target target{0, 0, 0, 0, 0};
int windowWidth = 0, windowHeight = 0;
bool ready = false;

// GL state as last set through here, so that draw calls skip what is already set.
GLuint bound[2] = {0, 0};
bool blendKnown = false;
ofBlendMode blendApplied = OF_BLENDMODE_DISABLED;

// The queue: triangles not yet drawn and the state they share. Kept across frames so
// that drawing allocates nothing once the largest frame has been seen.
std::vector<Vertex> queue;
GLuint queuedImage = 0, queuedGlyphs = 0;
// Whether a queued draw needs queuedBlend; until then every queued draw comes out the
// same with blending off or alpha blending.
bool blendFixed = false;
ofBlendMode queuedBlend = OF_BLENDMODE_DISABLED;
// Whether fills are queued, and a large one, which keeps image and glyph draws out.
bool queuedFills = false, queuedLargeFill = false;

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

Program link(Shading shading) {
  Program p;
  p.id = glCreateProgram();
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  const char* parts[] = {"#version 100\n", kShadingDefines[shading], kFragmentShader};
  GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
  glShaderSource(fs, 3, parts, nullptr);
  compileLogged(fs);
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glBindAttribLocation(p.id, kPos, "aPos");
  glBindAttribLocation(p.id, kTex, "aTex");
  glBindAttribLocation(p.id, kColor, "aColor");
  glBindAttribLocation(p.id, kKind, "aKind");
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

// A fill of at least this many pixels is drawn apart from image and glyph draws: shading
// it with the texture reads of theirs costs the software renderer more than a draw call.
constexpr float kLargeFill = 16384;

// Makes room in the queue for a draw of the given kind and area, sending what is queued
// first when the draw cannot share its state. A fill or glyph of full alpha writes the
// same pixels with blending off as with alpha blending (source times one plus target
// times zero), so it joins a queue made under either.
void prepare(GLuint image, GLuint glyphs, float area) {
  const ofBlendMode mode = ofGraphicsState::blendMode();
  const bool textured = image != 0 || glyphs != 0;
  const bool largeFill = !textured && area >= kLargeFill;
  const bool blendFree = image == 0 && ofGraphicsState::color().a == 1.f && opaqueAlike(mode);
  const bool fits = (image == 0 || queuedImage == 0 || queuedImage == image) &&
                    (glyphs == 0 || queuedGlyphs == 0 || queuedGlyphs == glyphs) &&
                    (blendFixed ? (blendFree ? opaqueAlike(queuedBlend) : queuedBlend == mode)
                                : (blendFree || opaqueAlike(mode))) &&
                    !(largeFill && (queuedImage != 0 || queuedGlyphs != 0)) && !(textured && queuedLargeFill);
  if (!fits) flush();
  if (image != 0) queuedImage = image;
  if (glyphs != 0) queuedGlyphs = glyphs;
  queuedFills = queuedFills || !textured;
  queuedLargeFill = queuedLargeFill || largeFill;
  if (!blendFree) {
    blendFixed = true;
    queuedBlend = mode;
  }
}

void push(float x, float y, float s, float t, float image, float glyph) {
  const ofGraphicsState::Color& c = ofGraphicsState::color();
  const ofGraphicsState::Translation& at = ofGraphicsState::translation();
  queue.push_back(Vertex{x + at.x, y + at.y, s, t, c.r, c.g, c.b, c.a, image, glyph});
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
  for (int s = 0; s < kShadings; s++) programs[s] = link(static_cast<Shading>(s));
  glUseProgram(0);
  programInUse = 0;
  // A new context starts with nothing bound.
  bound[kImageUnit] = bound[kGlyphUnit] = 0;
  blendKnown = false;
  queue.clear();
  queuedImage = queuedGlyphs = 0;
  blendFixed = queuedFills = queuedLargeFill = false;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  target = Target{0, width, height, 0, 0};
  glViewport(0, 0, width, height);
  // Vertices come from client memory throughout, every attribute from the queue.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glActiveTexture(GL_TEXTURE0);
  for (GLuint a : {kPos, kTex, kColor, kKind}) glEnableVertexAttribArray(a);
  applyBlend(ofGraphicsState::blendMode());
  ready = true;
}

bool isReady() { return ready; }

void flush() {
  if (!queue.empty()) {
    // A queue that needs no blend mode is drawn without blending, which costs least.
    const ofBlendMode mode = blendFixed ? queuedBlend : OF_BLENDMODE_DISABLED;
    applyBlend(mode);
    Shading shading = kFills;
    if (queuedImage != 0 && queuedGlyphs != 0)
      shading = kAll;
    else if (queuedImage != 0)
      shading = queuedFills ? kImageAndFills : kImageOnly;
    else if (queuedGlyphs != 0)
      shading = kGlyphsAndFills;
    Program& p = programs[shading];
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
    if (queuedImage != 0) bindUnit(kImageUnit, queuedImage);
    if (queuedGlyphs != 0) bindUnit(kGlyphUnit, queuedGlyphs);
    const Vertex* v = queue.data();
    glVertexAttribPointer(kPos, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &v->x);
    glVertexAttribPointer(kTex, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &v->s);
    glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), &v->r);
    glVertexAttribPointer(kKind, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), &v->image);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(queue.size()));
  }
  queue.clear();
  queuedImage = queuedGlyphs = 0;
  blendFixed = queuedFills = queuedLargeFill = false;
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
}

void drawTriangles(const float* xy, int vertexCount, GLenum mode) {
  if (!ready || vertexCount < 3) return;
  float area = 0;
  forEachTriangle(vertexCount, mode, [xy, &area](int a, int b, int c) {
    const float* p = xy + 2 * a;
    const float* q = xy + 2 * b;
    const float* r = xy + 2 * c;
    area += std::fabs((q[0] - p[0]) * (r[1] - p[1]) - (r[0] - p[0]) * (q[1] - p[1])) / 2;
  });
  prepare(0, 0, area);
  forEachTriangle(vertexCount, mode, [xy](int a, int b, int c) {
    for (int i : {a, b, c}) push(xy[2 * i], xy[2 * i + 1], 0, 0, 0, 0);
  });
}

void drawTexturedQuad(GLuint texture, float x, float y, float w, float h, float s0, float t0, float s1, float t1) {
  if (!ready || texture == 0) return;
  prepare(texture, 0, 0);
  // The strip (x, y), (x + w, y), (x, y + h), (x + w, y + h) as its two triangles.
  push(x, y, s0, t0, 1, 0);
  push(x + w, y, s1, t0, 1, 0);
  push(x, y + h, s0, t1, 1, 0);
  push(x, y + h, s0, t1, 1, 0);
  push(x + w, y, s1, t0, 1, 0);
  push(x + w, y + h, s1, t1, 1, 0);
}

void drawGlyphs(GLuint texture, const float* xyst, int vertexCount) {
  if (!ready || texture == 0 || vertexCount <= 0) return;
  prepare(0, texture, 0);
  for (int i = 0; i < vertexCount; i++, xyst += 4) push(xyst[0], xyst[1], xyst[2], xyst[3], 0, 1);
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
