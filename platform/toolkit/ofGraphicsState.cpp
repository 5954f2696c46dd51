#include "ofGraphicsState.h"
#include <GLES2/gl2.h>
#include <vector>

namespace ofGraphicsState {
namespace {
Color current{1, 1, 1, 1};
Color bg{0.8f, 0.8f, 0.8f, 1};
Translation translate{0, 0};
std::vector<Translation> stack;
// Alpha blending is on until the program says otherwise.
ofBlendMode blendMode = OF_BLENDMODE_ALPHA;
// Whether blendMode is what GL has: not before the context exists.
bool applied = false;

Color fromBytes(int r, int g, int b, int a) { return Color{r / 255.f, g / 255.f, b / 255.f, a / 255.f}; }
}  // namespace

const Color& color() { return current; }
void setColor(int r, int g, int b, int a) { current = fromBytes(r, g, b, a); }
const Color& background() { return bg; }
void setBackground(int r, int g, int b, int a) { bg = fromBytes(r, g, b, a); }

const Translation& translation() { return translate; }
void setTranslation(float x, float y) { translate = Translation{x, y}; }

void pushMatrix() { stack.push_back(translate); }

void popMatrix() {
  if (stack.empty()) return;
  translate = stack.back();
  stack.pop_back();
}

void resetMatrixStack() {
  stack.clear();
  translate = Translation{0, 0};
}

void setBlendMode(ofBlendMode mode) {
  // Buttons switch blending on and off around every draw: only a change reaches GL.
  if (applied && mode == blendMode) return;
  blendMode = mode;
  applyBlendMode();
}

void applyBlendMode() {
  applied = true;
  if (blendMode == OF_BLENDMODE_DISABLED) {
    glDisable(GL_BLEND);
    return;
  }
  glEnable(GL_BLEND);
  glBlendEquation(blendMode == OF_BLENDMODE_SUBTRACT ? GL_FUNC_REVERSE_SUBTRACT : GL_FUNC_ADD);
  switch (blendMode) {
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

}  // namespace ofGraphicsState
