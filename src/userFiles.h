#pragma once
// What the three files of userdata/ share: how much of one is read, what becomes of one
// that exists but cannot be read or parsed, and the warning of a failed save.
//
// A file that cannot be read or parsed would be replaced by the next save, so it is
// kept aside by renaming it (which needs no permission to read it), with one line
// printed; when even the renaming fails it stays in place and no save may replace it.
#include <cstddef>
#include <string>
#include "ofMain.h"

// Files larger than these are refused unread. The settings and mapping files hold a
// few hundred bytes. A playlists file of 50 playlists of 50 clips whose paths are as
// long as the system allows (4096 bytes) holds about 10.5 MB.
constexpr size_t kSettingsMaxBytes = 64 * 1024;
constexpr size_t kPlaylistsMaxBytes = 16 * 1024 * 1024;

enum class FileRead {
  Missing,      // nothing at the path
  Parsed,       // a regular file of at most the size given, that parses
  KeptAside,    // anything else, now renamed aside: the next save writes a new file
  LeftInPlace,  // anything else that could not be renamed: no save may replace it
};

// Reads and parses the file at path (relative to the data folder) when it is a regular
// file of at most maxBytes, and makes the element "all" current; in every other case
// the document is empty.
FileRead loadDocument(const std::string& path, size_t maxBytes, ofXml& xml);

// Closes a file opened for writing; prints a warning when it could not be saved (the
// old file then stays whole, the values in memory), which names a link that leads
// nowhere or loops as such.
void reportSave(ofFile& file, const std::string& path);

// Removes what saves interrupted by a kill or a power cut left in userdata.
void removeLeftoverSaves();
