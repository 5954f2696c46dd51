#pragma once
// Internal to the toolkit layer: the GL ES 2.0 renderer behind ofGraphics, textures,
// images, frame buffers and fonts. Coordinates are target pixels, origin top-left,
// moved by the current translation.
//
// Draws are queued (ofDrawQueue, which sends them with fewer pixels and draw calls and
// the same result) and reach GL when the target, the textures or the pixels are about
// to be changed or read: every function here that does so sends the queue first.
#include <GLES2/gl2.h>

namespace ofRenderer {

// After the GL context is made current: shaders and initial state.
void init(int width, int height);
bool isReady();

// Binds a texture to unit 0 to change it; the draws queued before are sent first.
void bindTexture(GLuint texture);
void deleteTexture(GLuint texture);

// Sends the queued draws to GL: before GL calls made outside this renderer (frame buffer
// set-up, swap, glFinish).
void flush();

// The target drawn into: the window (fbo 0) or a frame buffer, and its size.
struct Target {
  GLuint fbo;
  int width, height;
  float translateX, translateY;
};
Target currentTarget();
void setTarget(const Target& target);

// Start of a frame: back to the window target, the colour, blend mode and translation
// every frame starts with, cleared to the background.
void beginFrame();
void clear(float r, float g, float b, float a);

// Fills triangles (x, y pairs) in the current colour.
void drawTriangles(const float* xy, int vertexCount, GLenum mode);
// Fills an axis-aligned rectangle in the current colour.
void fillRectangle(float x, float y, float w, float h);
// A textured quad tinted by the current colour; (s0, t0) is the texture coordinate at (x, y).
void drawTexturedQuad(GLuint texture, float x, float y, float w, float h, float s0, float t0, float s1,
                      float t1);
// Glyph quads from an alpha texture: vertices are x, y, s, t; 6 per glyph. Pixels whose
// alpha is below one half are not written at all.
void drawGlyphs(GLuint texture, const float* xyst, int vertexCount);

void readPixels(int width, int height, unsigned char* rgbaTopFirst);

}  // namespace ofRenderer
