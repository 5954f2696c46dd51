#pragma once
// The mix's pixel effects on one RGBA frame (width x height pixels, 4 bytes a pixel in
// the order R, G, B, A, rows top to bottom), rewritten in place. Every function accepts
// any size, 0 included, and touches no byte outside the frame.
#include <vector>

// Effect indices, in the order the mix applies them.
#define EFFECT_INVERT 0
#define EFFECT_COLORIZE 1
#define EFFECT_GLITCH 2
#define EFFECT_MIRROR 3
#define EFFECT_SCROLL 4
#define EFFECT_THRESHOLD 5
#define EFFECT_COUNT 6

#define COLORIZE_GRAY 0
#define COLORIZE_RED 1
#define COLORIZE_GREEN 2
#define COLORIZE_YELLOW 3

#define GLITCH_BAND_SHIFT 0
#define GLITCH_BLOCK_SMEAR 1
#define GLITCH_GRAY_BANDS 2

#define MIRROR_BOTTOM_UP 0
#define MIRROR_LEFT_RIGHT 1
#define MIRROR_TOP_DOWN 2
#define MIRROR_RIGHT_LEFT 3

#define SCROLL_UP 0
#define SCROLL_RIGHT 1
#define SCROLL_DOWN 2
#define SCROLL_LEFT 3

#define THRESHOLD_TWO_LEVELS 0
#define THRESHOLD_THREE_LEVELS 1

// The forms of the per-pixel loops, slowest first: written for any target (the form an
// aarch64 build runs), in the build's baseline vector instructions (SSE2 on x86-64), in
// the processor's wider ones (AVX2 on x86-64). Their results are the same byte for byte.
enum PixelLoops { kGenericPixelLoops, kBaselinePixelLoops, kWidePixelLoops };
// Makes the loops use the form, or the fastest one below it that this build and this
// processor have; the fastest of all is in use from the start. Returns the form now in
// use. Tests run the loops in each form.
PixelLoops usePixelLoops(PixelLoops form);

// The label the overlay shows for each effect index.
extern const char* const effectLabels[EFFECT_COUNT];

// R, G and B become 255 minus themselves.
void invertFrame(unsigned char* rgba, int width, int height);
// Gray (mean of R, G, B), red only, green only, or yellow (mean of R and G, no blue).
void colorizeFrame(unsigned char* rgba, int width, int height, int preset);
// Two levels: white when R + G + B > 386, else black. Three levels: the mean above
// 170 gives 255, above 85 gives 128, else 0.
void thresholdFrame(unsigned char* rgba, int width, int height, int preset);
// One half of the frame replaced by the other half reversed (rows or columns).
void mirrorFrame(unsigned char* rgba, int width, int height, int preset);
// Band shift, block smear or gray bands, drawn from rand(). Frames narrower than 40
// pixels or lower than 8 rows are left as they are. scratch is grown as needed and kept
// by the caller from call to call, so no frame allocates once it is large enough.
void glitchFrame(unsigned char* rgba, int width, int height, int preset, std::vector<unsigned char>& scratch);
// Steps offset by one row or pixel (wrapping within the frame) and moves the picture
// to it, wrapped around. scratch as for glitchFrame.
void scrollFrame(unsigned char* rgba, int width, int height, int preset, int& offset,
                 std::vector<unsigned char>& scratch);
