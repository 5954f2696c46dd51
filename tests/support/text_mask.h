#pragma once
// The pixels a line of text covers in the interface font, rasterised here with FreeType
// on its own (unsmoothed, 72 dpi, Latin-1 codes), to check drawn text against.
#include <set>
#include <string>
#include <utility>

// The covered pixels as (x, y) window positions for the pen starting at x on baseline y.
// Empty when the font does not load.
std::set<std::pair<int, int>> interfaceTextPixels(const std::string& text, int pixelSize, int x, int baseline);
