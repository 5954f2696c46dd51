#include "ofRenderer.h"
#include <vector>
#include "ofGraphicsState.h"
#include "ofLog.h"

namespace ofRenderer {
namespace {

// Positions in target pixels; the translation and the target size turn them into
// clip space with y pointing down.
const char* kVertexShader = R"(
attribute vec2 aPos;
attribute vec2 aTex;
uniform vec2 uTranslate;
uniform vec2 uTargetSize;
varying vec2 vTex;
void main() {
  vec2 p = (aPos + uTranslate) / uTargetSize;
  gl_Position = vec4(p.x * 2.0 - 1.0, 1.0 - p.y * 2.0, 0.0, 1.0);
  vTex = aTex;
}
)";

const char* kFlatShader = R"(
precision mediump float;
uniform vec4 uColor;
void main() { gl_FragColor = uColor; }
)";

const char* kTextureShader = R"(
precision mediump float;
uniform vec4 uColor;
uniform sampler2D uTexture;
varying vec2 vTex;
void main() { gl_FragColor = texture2D(uTexture, vTex) * uColor; }
)";

// Glyph edges stay hard: texels below half coverage are discarded, so the pixels around
// a glyph keep what was there whatever the blending state.
const char* kGlyphShader = R"(
precision mediump float;
uniform vec4 uColor;
uniform sampler2D uTexture;
varying vec2 vTex;
void main() {
  float coverage = texture2D(uTexture, vTex).a;
  if (coverage < 0.5) discard;
  gl_FragColor = uColor;
}
)";

struct Program {
  GLuint id = 0;
  GLint color = -1, translate = -1, targetSize = -1, texture = -1;
};

enum Attribute : GLuint { kPos = 0, kTex = 1 };

Program flat, textured, glyph;
Target target{0, 0, 0, 0, 0};
int windowWidth = 0, windowHeight = 0;
bool ready = false;

GLuint compile(GLenum type, const char* source) {
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512];
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    ofLogError("renderer") << "shader: " << log;
  }
  return shader;
}

Program link(const char* fragmentSource) {
  Program p;
  p.id = glCreateProgram();
  GLuint vs = compile(GL_VERTEX_SHADER, kVertexShader);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glBindAttribLocation(p.id, kPos, "aPos");
  glBindAttribLocation(p.id, kTex, "aTex");
  glLinkProgram(p.id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  p.color = glGetUniformLocation(p.id, "uColor");
  p.translate = glGetUniformLocation(p.id, "uTranslate");
  p.targetSize = glGetUniformLocation(p.id, "uTargetSize");
  p.texture = glGetUniformLocation(p.id, "uTexture");
  return p;
}

void use(const Program& p) {
  glUseProgram(p.id);
  const ofGraphicsState::Color& c = ofGraphicsState::color();
  glUniform4f(p.color, c.r, c.g, c.b, c.a);
  const ofGraphicsState::Translation& t = ofGraphicsState::translation();
  glUniform2f(p.translate, t.x, t.y);
  glUniform2f(p.targetSize, static_cast<float>(target.width), static_cast<float>(target.height));
  if (p.texture >= 0) glUniform1i(p.texture, 0);
}

// Draws x, y, s, t vertices with a texture bound to unit 0.
void drawTexturedVertices(const Program& program, GLuint texture, const float* xyst, int vertexCount, GLenum mode) {
  use(program);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableVertexAttribArray(kPos);
  glEnableVertexAttribArray(kTex);
  glVertexAttribPointer(kPos, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), xyst);
  glVertexAttribPointer(kTex, 2, GL_FLOAT, GL_FALSE, 4 * sizeof(float), xyst + 2);
  glDrawArrays(mode, 0, vertexCount);
}

}  // namespace

void init(int width, int height) {
  windowWidth = width;
  windowHeight = height;
  flat = link(kFlatShader);
  textured = link(kTextureShader);
  glyph = link(kGlyphShader);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  target = Target{0, width, height, 0, 0};
  glViewport(0, 0, width, height);
  ofGraphicsState::applyBlendMode();
  ready = true;
}

bool isReady() { return ready; }

Target currentTarget() {
  Target t = target;
  t.translateX = ofGraphicsState::translation().x;
  t.translateY = ofGraphicsState::translation().y;
  return t;
}

void setTarget(const Target& t) {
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
  glClearColor(r, g, b, a);
  glClear(GL_COLOR_BUFFER_BIT);
}

void drawTriangles(const float* xy, int vertexCount, GLenum mode) {
  if (!ready || vertexCount <= 0) return;
  use(flat);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glEnableVertexAttribArray(kPos);
  glDisableVertexAttribArray(kTex);
  glVertexAttribPointer(kPos, 2, GL_FLOAT, GL_FALSE, 0, xy);
  glDrawArrays(mode, 0, vertexCount);
}


void drawTexturedQuad(GLuint texture, float x, float y, float w, float h, float s0, float t0, float s1, float t1) {
  if (!ready || texture == 0) return;
  const float v[] = {x, y, s0, t0, x + w, y, s1, t0, x, y + h, s0, t1, x + w, y + h, s1, t1};
  drawTexturedVertices(textured, texture, v, 4, GL_TRIANGLE_STRIP);
}

void drawGlyphs(GLuint texture, const float* xyst, int vertexCount) {
  if (!ready || texture == 0 || vertexCount <= 0) return;
  drawTexturedVertices(glyph, texture, xyst, vertexCount, GL_TRIANGLES);
}

void readPixels(int width, int height, unsigned char* out) {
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
