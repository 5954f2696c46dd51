/*
 * Builds a mapping row with no note and draws its button, recoloured each frame by its conflict
 * state.
 */
#include "midiInput.h"
#include "button.h"

namespace {
constexpr int kRowColor = 0xFF33CC;
constexpr int kConflictColor = 0xFF3333;
}  // namespace

c_midiInput::c_midiInput() : pitch(0), waiting(false), conflict(false) {}

c_midiInput::~c_midiInput() = default;

void c_midiInput::draw() {
  button->setBackgroundColor(conflict ? kConflictColor : kRowColor);
  button->draw();
}
