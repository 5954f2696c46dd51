#pragma once
// The program's own files in userdata: how much of them is read, and what becomes of
// one that exists but cannot be read or parsed. Such a file is kept aside by renaming
// it, so that the next save cannot replace what the performer had in it; when even
// the renaming fails it stays in place and no save writes over it.
#include <cstddef>
#include <string>
#include "ofMain.h"

namespace userFile {

// Files larger than these are refused unread. The settings and mapping files hold a
// few hundred bytes. A playlists file of 50 playlists of 50 clips whose paths are as
// long as the system allows (4096 bytes) holds about 10.5 MB.
constexpr size_t kSettingsMaxBytes = 64 * 1024;
constexpr size_t kPlaylistsMaxBytes = 16 * 1024 * 1024;

enum class Read {
  Missing,      // nothing at the path
  Parsed,       // a regular file of at most the size given, that parses
  KeptAside,    // anything else, now renamed aside: the next save writes a new file
  LeftInPlace,  // anything else that could not be renamed: no save may replace it
};

// Reads and parses the file at path (relative to the data folder); xml holds it, root
// current, when Parsed, and is empty otherwise. KeptAside and LeftInPlace print one
// line on standard output.
Read loadXml(const std::string& path, size_t maxBytes, ofXml& xml);

// Removes what saves interrupted by a kill or a power cut left in userdata.
void removeLeftovers();

}  // namespace userFile
