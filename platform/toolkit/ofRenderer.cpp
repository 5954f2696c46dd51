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

// A program with the uniform values last uploaded to it: a draw uploads only what
// changed since, and switches program only when it differs from the one in use.
struct Program {
  GLuint id = 0;
  GLint color = -1, translate = -1, targetSize = -1;
  ofGraphicsState::Color sentColor{-1, -1, -1, -1};
  ofGraphicsState::Translation sentTranslate{0, 0};
  float sentWidth = -1, sentHeight = -1;
  bool translateSent = false;
};

enum Attribute : GLuint { kPos = 0, kTex = 1 };

Program flat, textured, glyph;
Target target{0, 0, 0, 0, 0};
int windowWidth = 0, windowHeight = 0;
bool ready = false;

// GL state as last set through here, so that repeated draws skip the calls that would
// set it to what it already is.
GLuint programInUse = 0;
GLuint boundTexture = 0;
bool posEnabled = false, texEnabled = false;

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
  // The sampler reads unit 0 for good.
  const GLint sampler = glGetUniformLocation(p.id, "uTexture");
  if (sampler >= 0) {
    glUseProgram(p.id);
    glUniform1i(sampler, 0);
  }
  return p;
}

void use(Program& p) {
  if (programInUse != p.id) {
    glUseProgram(p.id);
    programInUse = p.id;
  }
  const ofGraphicsState::Color& c = ofGraphicsState::color();
  if (c.r != p.sentColor.r || c.g != p.sentColor.g || c.b != p.sentColor.b || c.a != p.sentColor.a) {
    glUniform4f(p.color, c.r, c.g, c.b, c.a);
    p.sentColor = c;
  }
  const ofGraphicsState::Translation& t = ofGraphicsState::translation();
  if (!p.translateSent || t.x != p.sentTranslate.x || t.y != p.sentTranslate.y) {
    glUniform2f(p.translate, t.x, t.y);
    p.sentTranslate = t;
    p.translateSent = true;
  }
  const float w = static_cast<float>(target.width), h = static_cast<float>(target.height);
  if (w != p.sentWidth || h != p.sentHeight) {
    glUniform2f(p.targetSize, w, h);
    p.sentWidth = w;
    p.sentHeight = h;
  }
}

void enableAttributes(bool pos, bool tex) {
  if (pos != posEnabled) {
    pos ? glEnableVertexAttribArray(kPos) : glDisableVertexAttribArray(kPos);
    posEnabled = pos;
  }
  if (tex != texEnabled) {
    tex ? glEnableVertexAttribArray(kTex) : glDisableVertexAttribArray(kTex);
    texEnabled = tex;
  }
}

// Draws x, y, s, t vertices with a texture bound to unit 0.
void drawTexturedVertices(Program& program, GLuint texture, const float* xyst, int vertexCount, GLenum mode) {
  use(program);
  bindTexture(texture);
  enableAttributes(true, true);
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
  // A new context starts with nothing bound.
  glUseProgram(0);
  programInUse = 0;
  boundTexture = 0;
  posEnabled = texEnabled = false;
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  target = Target{0, width, height, 0, 0};
  glViewport(0, 0, width, height);
  // Vertices come from client memory throughout; only unit 0 is ever used.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glActiveTexture(GL_TEXTURE0);
  ofGraphicsState::applyBlendMode();
  ready = true;
}

bool isReady() { return ready; }

void bindTexture(GLuint texture) {
  if (texture == boundTexture) return;
  glBindTexture(GL_TEXTURE_2D, texture);
  boundTexture = texture;
}

void deleteTexture(GLuint texture) {
  glDeleteTextures(1, &texture);
  // GL unbinds a deleted texture, and a later one may get the same name.
  if (texture == boundTexture) boundTexture = 0;
}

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
  enableAttributes(true, false);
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
