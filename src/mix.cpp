/*
 * Runs the live mix. startMix builds one c_movie per playlist entry in the shared table
 * app->movies and queues their loading, and update opens the queued clips. draw reads each layer's
 * frame, runs that layer's switched-on effects in a fixed order, uploads the result to a texture
 * and combines both textures by blendMode. Keys and MIDI notes matched against the option rows
 * change the active layer's clip, the effects, their presets and the blend. While isMixing is 0
 * the screen shows the playlist chooser instead. isRunning tells whether the clip table exists.
 */
#include "mix.h"
#include <algorithm>
#include <iostream>
#include <new>
#include <string>
#include "midiInput.h"
#include "movie.h"
#include "ofApp.h"
#include "options.h"
#include "playlist.h"
#include "ttf.h"

namespace {

// Number of presets per effect, in effect-index order. A count of 1 draws no preset squares and
// lets only preset 0 be chosen.
constexpr int kPresetCounts[EFFECT_COUNT] = {1, 4, 3, 4, 4, 2};

// Overlay colours.
constexpr int kBlack = 0x000000;
constexpr int kGrey = 0x808080;
constexpr int kGreen = 0x33FF33;
constexpr int kWhite = 0xFFFFFF;
constexpr int kDimGrey = 0x707070;

// Where the overlay's origin lies: on the screen (44, H - 150); in uiFbo, drawn at
// (44, H - 256), the buffer point (0, 106).
constexpr int kOverlayX = 44;
constexpr int kOverlayFromBottom = 150;
constexpr int kFboFromBottom = 256;
constexpr int kFboOriginY = kFboFromBottom - kOverlayFromBottom;

// X of each blend digit in the overlay's blend mode box, indexed by blend mode minus 1.
constexpr int kBlendDigitX[7] = {68, 73, 80, 87, 94, 101, 108};
const char* const kBlendDigits[7] = {"1", "2", "3", "4", "5", "6", "7"};
const char* const kPresetLetters[4] = {"u", "i", "o", "p"};
constexpr int kEffectKeys[EFFECT_COUNT] = {'q', 'w', 'e', 'r', 't', 'y'};

int effectRowTop(int layer) { return 30 + 80 * layer; }
int effectCellX(int effect) { return 110 * effect; }
// Presets sit right-aligned in the 100-wide cell. With 4 presets in effect 1, squares start at
// 110+100-40 = 170 and step by 10 up to 200.
int presetSquareX(int effect, int presets, int k) { return effectCellX(effect) + 100 - 10 * presets + 10 * k; }

// A row with pitch 0 has no learned note and never matches, so an unmapped row cannot catch note
// 0.
bool rowMatches(const c_midiInput* row, int pitch) { return row && row->pitch != 0 && row->pitch == pitch; }

}  // namespace

// Both layers start on clip 0, and each effect gets its preset count. uiFbo is allocated once here
// at 1024 by 256 for the overlay. Nearest filtering keeps the stretched frames' pixels unsmoothed.
c_mix::c_mix(ofApp* owner)
    : app(owner),
      isRunning(false),
      selectedFamille(0),
      nbMixTracks(0),
      nbPrepared(0),
      activeLayer(0),
      layers{{0}, {0}},
      clipCellWidth(95),
      blendMode(BLEND_SINGLE),
      isMixing(0),
      showUI(1),
      bytesPerPixel(4),
      glFormat(GL_RGBA),
      selectedEffect(0) {
  for (auto& layer : layerEffects)
    for (int e = 0; e < EFFECT_COUNT; e++) layer[e] = s_effect{0, 0, kPresetCounts[e], 0};
  uiFbo.allocate(1024, 256, GL_RGBA, 0);
  for (ofTexture& texture : layerTextures) texture.setTextureMinMagFilter(GL_NEAREST, GL_NEAREST);
}

// The exit action stops a running mix; one still running here only has its clips released.
c_mix::~c_mix() {
  if (isRunning) deleteClipTable(app->movies, nbMixTracks);
}

c_movie* c_mix::layerMovie(int layer) const { return app->movies[layers[layer].trackIndex]; }

void c_mix::startMix() {
  ofLogNotice() << "start mix";
  // Clamping makes an out-of-range selection still name a real playlist. The track count is then
  // capped by maxTracks and by the playlist table size.
  const int famille = std::clamp(selectedFamille, 0, kMaxPlaylists - 1);
  const s_famille& playlist = app->playlist->familles[famille];
  nbMixTracks = std::clamp(std::min(playlist.trackCount, app->maxTracks), 0, kMaxPlaylistTracks);
  // With no track the mix does not start: isRunning stays false, isMixing is untouched and no
  // table is made.
  if (nbMixTracks == 0) return;

  activeLayer = 0;
  showUI = app->options->displayUI;
  selectedEffect = 0;
  for (s_layer& layer : layers) layer.trackIndex = 0;
  for (auto& layer : layerEffects)
    for (s_effect& effect : layer) {
      effect.currentPreset = 0;
      effect.isOn = 0;
      effect.offset = 0;
    }
  blendMode = BLEND_SINGLE;
  isMixing = 1;

  std::cout << "test GPU RAM... " << std::flush;
  // built counts the clips made, so on bad_alloc only those are deleted before exit.
  int built = 0;
  try {
    app->movies = new c_movie*[nbMixTracks];
    for (; built < nbMixTracks; built++) app->movies[built] = new c_movie(app);
  } catch (const std::bad_alloc& error) {
    std::cout << "not enough GPU RAM" << std::endl;
    std::cerr << "bad_alloc caught, not enough memory: " << error.what() << std::endl;
    deleteClipTable(app->movies, built);
    ofExit(0);
    return;
  }
  // Set only after every clip object exists, so the destructor and stopMix release exactly
  // nbMixTracks clips.
  isRunning = true;
  std::cout << "OK" << std::endl;

  // This loop only records paths; the players open at the next update.
  for (int i = 0; i < nbMixTracks; i++) {
    app->movies[i]->prepareToLoadMovie(playlist.trackList[i].path);
    nbPrepared += 1;
  }
  // The overlay's static part shows the clip names just set, so it is drawn after the prepare
  // loop.
  drawUIFbo();
  // A negative index from the mapping file fails to open, as any absent port does.
  app->midiIn.openPort(static_cast<unsigned int>(app->options->midiChannel));
  // A controller unplugged and plugged in again during the mix is taken back.
  app->midiIn.setReopening(true);
  // This is the baseline for update's check, so a reopen counted before the mix is not announced.
  midiReopens = app->midiIn.getReopenCount();
}

void c_mix::stopMix() {
  ofLogNotice() << "stop mix " << nbMixTracks;
  if (!isRunning) {
    ofLogNotice() << "... already stopped";
    return;
  }
  for (int i = 0; i < nbMixTracks; i++) {
    c_movie* movie = app->movies[i];
    movie->pause();
    movie->rewind();
    movie->close();
  }
  // Leaves app->movies null; with isRunning false, update, draw and newMidiMessage no longer read
  // it.
  deleteClipTable(app->movies, nbMixTracks);
  isRunning = false;
  app->midiIn.setReopening(false);
}

void c_mix::update() {
  if (!isRunning) return;
  // A changed reopen count means the MIDI kit reopened the port, and the new count becomes the
  // baseline.
  if (app->midiIn.getReopenCount() != midiReopens) {
    midiReopens = app->midiIn.getReopenCount();
    std::cout << "midi controller back: " << app->midiIn.getName() << std::endl;
  }
  c_movie** movies = app->movies;
  // Read before the load loop, since loading clears needsLoad. It is true only in the first update
  // after startMix.
  const bool firstWaited = movies[0]->needsLoad;
  for (int i = 0; i < nbMixTracks; i++)
    if (movies[i]->needsLoad) movies[i]->loadMovie();
  // Restarted rather than only played: the video kit's step after this update then
  // puts its first frame on show, so the mix's first drawn frame is not black.
  if (firstWaited) {
    movies[0]->rewind();
    movies[0]->play();
  }
}

void c_mix::uploadLayer(int layer, const unsigned char* pixels, int width, int height, int format) {
  ofTexture& texture = layerTextures[layer];
  // Reallocates only when the size or format changes, as when a layer moves between a camera and a
  // file clip. Otherwise the same texture is refilled.
  if (!texture.isAllocated()) {
    texture.allocate(width, height, format);
  } else if (texture.getWidth() != static_cast<float>(width) || texture.getHeight() != static_cast<float>(height) ||
             texture.getInternalFormat() != format) {
    texture.clear();
    texture.allocate(width, height, format);
  }
  texture.loadData(pixels, width, height, format);
}

void c_mix::draw() {
  if (!isRunning) return;
  if (blendMode == BLEND_MULTIPLY)
    ofBackground(255, 255, 255, 255);
  else
    ofBackground(0, 0, 0, 255);
  ofSetHexColor(0xFFFFFF);
  // nbPrepared stays 0 until a startMix prepares a clip.
  if (nbPrepared == 0) return;

  // The layers' frames are read here, after the video kit's step that follows the update
  // has performed the restarts a clip switch asked for: read in the update, a switched
  // clip would show its old frame (black for one never played) for a frame.
  layerMovie(0)->update();
  if (blendMode != BLEND_SINGLE) layerMovie(1)->update();

  for (int layer = 0; layer < 2; layer++) {
    c_movie* movie = layerMovie(layer);
    // A clip that failed to open is skipped, and its texture keeps its last upload.
    if (!movie->isLoaded) continue;
    unsigned char* pixels = movie->getData();
    // Camera frames are uploaded as RGB and file frames in glFormat, which the constructor sets to
    // RGBA.
    int format = GL_RGB;
    if (!movie->isCamera) {
      if (!pixels) continue;
      const s_effect* on = layerEffects[layer];
      // Effects work in place on the player's pixel buffer, always in this order, whatever order
      // they were switched on in.
      if (on[EFFECT_INVERT].isOn == 1) effectInvert(pixels, layer);
      if (on[EFFECT_COLORIZE].isOn == 1) effectGrayscale(pixels, layer);
      if (on[EFFECT_GLITCH].isOn == 1) effectGlitch(pixels, layer);
      if (on[EFFECT_MIRROR].isOn == 1) effectMirror(pixels, layer);
      if (on[EFFECT_SCROLL].isOn == 1) effectSCroll(pixels, layer);
      if (on[EFFECT_THRESHOLD].isOn == 1) effectThreshold(pixels, layer);
      format = glFormat;
    } else if (app->nbCameras == 0 || !pixels) {
      return;
    }
    uploadLayer(layer, pixels, movie->width, movie->height, format);
    // Single mode renders layer 0 right after its upload and returns, so layer 1 is then neither
    // read nor processed.
    if (blendMode == BLEND_SINGLE) {
      renderLayer(0);
      return;
    }
  }

  // Layer 0 replaces what is under it; layer 1 goes over it in the mode's blend.
  ofScopedBlendMode blend(OF_BLENDMODE_DISABLED);
  switch (blendMode) {
    case BLEND_HALF: {
      renderLayer(0);
      ofEnableBlendMode(OF_BLENDMODE_ALPHA);
      // Half mode draws layer 1 at alpha 127 of 255, roughly half over layer 0.
      ofScopedColor half(255, 255, 255, 127);
      renderLayer(1);
      break;
    }
    case BLEND_ADD:
      renderLayer(0);
      ofEnableBlendMode(OF_BLENDMODE_ADD);
      renderLayer(1);
      break;
    case BLEND_SUBTRACT:
      renderLayer(0);
      ofEnableBlendMode(OF_BLENDMODE_SUBTRACT);
      renderLayer(1);
      break;
    case BLEND_MULTIPLY:
      renderLayer(0);
      ofEnableBlendMode(OF_BLENDMODE_MULTIPLY);
      renderLayer(1);
      break;
    case BLEND_SCREEN:
      renderLayer(0);
      ofEnableBlendMode(OF_BLENDMODE_SCREEN);
      renderLayer(1);
      break;
    case BLEND_SPLIT:
      // Split draws layer 1 without blending over layer 0, with its left edge at half of
      // app->uiWidth.
      renderLayer(0);
      layerTextures[1].draw(static_cast<float>(app->uiWidth / 2), 0, static_cast<float>(ofGetWindowWidth()),
                            static_cast<float>(ofGetWindowHeight()));
      break;
    default: break;
  }
}

void c_mix::renderLayer(int layer) {
  // Camera frames draw at the fixed camera draw size; file clips are stretched to the whole
  // window.
  if (layerMovie(layer)->isCamera)
    layerTextures[layer].draw(0, 0, kCameraDrawWidth, kCameraDrawHeight);
  else
    layerTextures[layer].draw(0, 0, static_cast<float>(ofGetWindowWidth()), static_cast<float>(ofGetWindowHeight()));
}

void c_mix::setBlendMode(int mode) {
  if (mode >= BLEND_SINGLE && mode <= BLEND_SPLIT) blendMode = mode;
}

void c_mix::effectInvert(unsigned char* pixels, int layer) {
  const c_movie* movie = layerMovie(layer);
  invertFrame(pixels, movie->width, movie->height);
}

void c_mix::effectGrayscale(unsigned char* pixels, int layer) {
  const c_movie* movie = layerMovie(layer);
  colorizeFrame(pixels, movie->width, movie->height, layerEffects[layer][EFFECT_COLORIZE].currentPreset);
}

void c_mix::effectGlitch(unsigned char* pixels, int layer) {
  const c_movie* movie = layerMovie(layer);
  glitchFrame(pixels, movie->width, movie->height, layerEffects[layer][EFFECT_GLITCH].currentPreset, effectScratch);
}

void c_mix::effectMirror(unsigned char* pixels, int layer) {
  const c_movie* movie = layerMovie(layer);
  mirrorFrame(pixels, movie->width, movie->height, layerEffects[layer][EFFECT_MIRROR].currentPreset);
}

void c_mix::effectSCroll(unsigned char* pixels, int layer) {
  const c_movie* movie = layerMovie(layer);
  s_effect& scroll = layerEffects[layer][EFFECT_SCROLL];
  scrollFrame(pixels, movie->width, movie->height, scroll.currentPreset, scroll.offset, effectScratch);
}

void c_mix::effectThreshold(unsigned char* pixels, int layer) {
  const c_movie* movie = layerMovie(layer);
  thresholdFrame(pixels, movie->width, movie->height, layerEffects[layer][EFFECT_THRESHOLD].currentPreset);
}

// Both wrap around: the previous of 0 is the last clip and the next of the last is 0. With 3
// clips, 0 steps back to 2.
int c_mix::previousClip(int clip) const { return clip == 0 ? nbMixTracks - 1 : clip - 1; }
int c_mix::nextClip(int clip) const { return clip + 1 == nbMixTracks ? 0 : clip + 1; }

void c_mix::switchClip(int clip) {
  layers[activeLayer].trackIndex = clip;
  for (int j = 0; j < nbMixTracks; j++)
    if (j != layers[0].trackIndex && j != layers[1].trackIndex) app->movies[j]->pause();
  app->movies[clip]->rewind();
  app->movies[clip]->play();
}

void c_mix::keyPressed(int key) {
  // TAB works both in the chooser and in the mix.
  if (key == OF_KEY_TAB) {
    showUI = showUI ? 0 : 1;
    return;
  }
  if (isMixing == 0) {
    switch (key) {
      case OF_KEY_UP:
        if (selectedFamille > 0) selectedFamille -= 1;
        break;
      case OF_KEY_DOWN:
        // The bound comes from the playlist count, so an empty list leaves the selection at 0.
        if (selectedFamille < app->playlist->nbFamilles - 1) selectedFamille += 1;
        break;
      case OF_KEY_RETURN:
        // Empty playlists are refused here, before stopMix, so a running mix keeps going.
        if (app->playlist->familles[selectedFamille].trackCount <= 0) break;
        stopMix();
        startMix();
        if (isRunning) isMixing = 1;
        break;
      case OF_KEY_ESC:
        stopMix();
        app->nextState = STATE_HOME;
        break;
      default: break;
    }
    return;
  }

  // Preset and backspace keys act on the selected effect of the active layer.
  s_effect& selected = layerEffects[activeLayer][selectedEffect];
  switch (key) {
    case OF_KEY_LEFT:
      // Clip keys need the clip table, which exists only while isRunning.
      if (isRunning) switchClip(previousClip(layers[activeLayer].trackIndex));
      return;
    case OF_KEY_RIGHT:
      if (isRunning) switchClip(nextClip(layers[activeLayer].trackIndex));
      return;
    case OF_KEY_UP:
    case OF_KEY_DOWN: activeLayer = 1 - activeLayer; return;
    case OF_KEY_BACKSPACE: selected.isOn = selected.isOn ? 0 : 1; return;
    case 'u': selected.currentPreset = 0; return;
    case 'i':
    case 'o':
    case 'p': {
      const int preset = key == 'i' ? 1 : key == 'o' ? 2 : 3;
      // Presets beyond the effect's count are ignored: for an effect with 2 presets only u and i
      // work.
      if (selected.presetCount > preset) selected.currentPreset = preset;
      return;
    }
    // Escape only returns to the chooser; the clips keep running, and draw still shows them under
    // the chooser.
    case OF_KEY_ESC: isMixing = 0; return;
    default: break;
  }
  if (key >= '1' && key <= '7') {
    setBlendMode(key - '0');
    return;
  }
  for (int e = 0; e < EFFECT_COUNT; e++)
    if (key == kEffectKeys[e]) selectedEffect = e;
}

void c_mix::newMidiMessage(ofxMidiMessage& message) {
  if (!isRunning) return;
  // Drops statuses up to 0x80, note-off included, and note-on with velocity 0, so only presses
  // act.
  if (message.status <= 0x80) return;
  if (message.status == 0x90 && message.velocity == 0) return;
  const int pitch = message.pitch;
  const c_options* o = app->options;
  // t follows the active layer's clip, so the previous and next rows below step from a clip that a
  // track row just chose.
  int t = layers[activeLayer].trackIndex;

  // Every matching row acts, so a note held by several rows triggers each of them. A track row
  // beyond the mix's clip count ends the handling of the message.
  for (int i = 0; i < std::min(o->nbTracks, c_options::kTrackRows); i++) {
    if (!rowMatches(o->tracks[i], pitch)) continue;
    if (i >= nbMixTracks) return;
    switchClip(i);
    t = i;
  }
  for (int k = 0; k < std::min(o->nbEffects, EFFECT_COUNT); k++) {
    if (!rowMatches(o->effects[k], pitch)) continue;
    selectedEffect = k;
    s_effect& effect = layerEffects[activeLayer][k];
    effect.isOn = effect.isOn ? 0 : 1;
  }
  // Preset rows apply to the selected effect, which an effect row above may just have changed.
  for (int k = 0; k < std::min(o->nbPresets, c_options::kPresetRows); k++) {
    s_effect& selected = layerEffects[activeLayer][selectedEffect];
    if (rowMatches(o->presets[k], pitch) && selected.presetCount > k) selected.currentPreset = k;
  }
  for (int k = 0; k < std::min(o->nbBlends, c_options::kBlendRows); k++)
    if (rowMatches(o->blends[k], pitch)) setBlendMode(k + 1);
  // The three others rows are previous clip, next clip and layer toggle. When both clip rows share
  // a note, next starts from the clip that previous just chose and lands back where it began.
  if (rowMatches(o->others[0], pitch)) {
    t = previousClip(t);
    switchClip(t);
  }
  if (rowMatches(o->others[1], pitch)) switchClip(nextClip(t));
  if (rowMatches(o->others[2], pitch)) activeLayer = 1 - activeLayer;
}

// Renders into uiFbo after a transparent clear, with blending off, so the black boxes and text
// replace the buffer's pixels. It is drawn only at startMix, so later effect and clip changes show
// only through drawUI's live marks.
void c_mix::drawUIFbo() {
  c_ttf* ttf = app->ttf;
  ofSetHexColor(kWhite);
  ofScopedTarget target(uiFbo);
  ofClear(255, 0, 0, 0);
  ofScopedBlendMode blend(OF_BLENDMODE_DISABLED);
  ofScopedMatrix matrix;
  ofTranslate(0, kFboOriginY);

  ofSetHexColor(kBlack);
  ofDrawRectangle(0, 0, 120, 20);
  ttf->drawString("blend mode", 5, 13, kGrey, 0);
  for (int d = 0; d < 7; d++) ttf->drawString(kBlendDigits[d], kBlendDigitX[d], 13, kGrey, 0);

  for (int layer = 0; layer < 2; layer++) {
    const int top = effectRowTop(layer);
    for (int e = 0; e < EFFECT_COUNT; e++) {
      const s_effect& effect = layerEffects[layer][e];
      ofSetHexColor(kBlack);
      ofDrawRectangle(effectCellX(e), top, 100, 20);
      ofSetHexColor(effect.isOn ? kGreen : kGrey);
      ttf->s(effectLabels[e], effectCellX(e) + 5, top + 13, 0);
      const int presets = effect.presetCount;
      if (presets <= 1) continue;
      for (int k = 0; k < presets; k++) {
        ofSetHexColor(kGrey);
        ofDrawRectangle(presetSquareX(e, presets, k), top + 6, 8, 8);
        ttf->drawString(kPresetLetters[k], presetSquareX(e, presets, k) + 2, top + 12, kBlack, 0);
      }
    }
  }

  // Clip cells are 95 wide at a 100 pitch, so clip 3 starts at x 300.
  for (int i = 0; i < nbMixTracks; i++) {
    const int x = (clipCellWidth + 5) * i;
    ofSetHexColor(kBlack);
    ofDrawRectangle(x, 60, clipCellWidth, 40);
    ttf->drawString(app->movies[i]->displayName, x + 5, 82, kWhite, 0);
  }
  ofSetHexColor(kWhite);
}

void c_mix::drawUI() {
  if (isMixing == 0) {
    drawUIPLaylist();
    return;
  }
  if (showUI == 0) return;
  c_ttf* ttf = app->ttf;
  const int height = ofGetWindowHeight();
  {
    ofScopedBlendMode blend(OF_BLENDMODE_ALPHA);
    ofSetHexColor(kWhite);
    // Alpha blending keeps the fbo's cleared areas see-through over the mix.
    uiFbo.draw(kOverlayX, static_cast<float>(height - kFboFromBottom));
  }

  ofScopedMatrix matrix;
  ofTranslate(kOverlayX, static_cast<float>(height - kOverlayFromBottom));
  // The current mode's digit is redrawn in green over its grey copy in the fbo.
  if (blendMode >= BLEND_SINGLE && blendMode <= BLEND_SPLIT)
    ttf->drawString(kBlendDigits[blendMode - 1], kBlendDigitX[blendMode - 1], 13, kGreen, 0);

  // The marker sits beside the active layer's effect row. Row tops are 30 and 110, so the dot is
  // centred at 40 or 120.
  const float markY = static_cast<float>(40 + 80 * activeLayer);
  ofSetHexColor(kBlack);
  ofDrawCircle(-14, markY, 8);
  ofSetHexColor(kGreen);
  ofDrawCircle(-14, markY, 6);

  for (int layer = 0; layer < 2; layer++) {
    const int top = effectRowTop(layer);
    for (int e = 0; e < EFFECT_COUNT; e++) {
      const s_effect& effect = layerEffects[layer][e];
      if (effect.isOn) {
        ofSetHexColor(kGreen);
        ttf->s(effectLabels[e], effectCellX(e) + 5, top + 13, 0);
      }
      const int presets = effect.presetCount;
      if (presets <= 1) continue;
      // Only the current preset's square is redrawn in white over the grey ones.
      const int k = effect.currentPreset;
      ofSetHexColor(kWhite);
      ofDrawRectangle(presetSquareX(e, presets, k), top + 6, 8, 8);
      ttf->drawString(kPresetLetters[k], presetSquareX(e, presets, k) + 2, top + 12, kBlack, 0);
    }
    ofSetHexColor(kGreen);
    // A green bar sits above the selected effect's cell on both layers' rows.
    ofDrawRectangle(effectCellX(selectedEffect), top - 2, 100, 2);
  }

  // The clip table exists only while a mix runs.
  for (int i = 0; isRunning && i < nbMixTracks; i++) {
    const int x = (clipCellWidth + 5) * i;
    const bool onLayer0 = i == layers[0].trackIndex, onLayer1 = i == layers[1].trackIndex;
    ofSetHexColor(kGreen);
    if (onLayer0) ofDrawRectangle(x, 58, clipCellWidth, 2);
    if (onLayer1) ofDrawRectangle(x, 100, clipCellWidth, 2);
    ofSetHexColor(kWhite);
    if (onLayer0 || onLayer1) {
      // File clips report 0 to 99, giving a bar of at most 99*95/100 = 94 pixels.
      const int progress = std::max(0, app->movies[i]->getPosition() * clipCellWidth / 100);
      ofDrawRectangle(x, 64, progress, 4);
    }
  }
  ofSetHexColor(kWhite);
}

void c_mix::drawUIPLaylist() {
  const c_playlist* playlist = app->playlist;
  // Clamped to the playlist table. The panel is 20 pixels per playlist plus 20, centred
  // vertically.
  const int n = std::clamp(playlist->nbFamilles, 0, kMaxPlaylists);
  const int panelHeight = 20 * (n + 1);
  const int top = (ofGetWindowHeight() - panelHeight) / 2;
  ofSetHexColor(kBlack);
  ofDrawRectangle(30, top, 250, panelHeight);
  for (int i = 0; i < n; i++) {
    const int y = top + 28 + 20 * i;
    ofSetHexColor(i == selectedFamille ? kWhite : kDimGrey);
    app->ttf->s(playlist->familles[i].name, 42, y, 1);
    app->ttf->s(std::to_string(playlist->familles[i].trackCount), 250, y, 1);
  }
  ofSetHexColor(kWhite);
}
