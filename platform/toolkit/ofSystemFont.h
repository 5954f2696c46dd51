#pragma once
// Internal to the toolkit layer: system fonts found through fontconfig.
#include <string>

// The file of the system font fontconfig matches best to the family `name` (its own
// choice of a near font when none bears the name), or empty when it matches none.
std::string ofSystemFontFile(const std::string& name);
