#include "ofTextLayout.h"
#include "ofRenderer.h"

namespace ofTextLayout {

// The target's rectangle is shifted back by the translation, so it compares directly with text
// coordinates.
Area visibleArea() {
  const ofRenderer::Target t = ofRenderer::currentTarget();
  return Area{-t.translateX, -t.translateY, t.width - t.translateX, t.height - t.translateY};
}

}  // namespace ofTextLayout
