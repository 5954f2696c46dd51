#pragma once
// What the three files of userdata/ share: reading one into an XML document without
// ever losing a file that does not parse, and the warning of a failed save.
#include <string>
#include "ofMain.h"

// A file that exists but does not parse would be replaced by the next save, so its
// bytes are first kept under a name that no earlier copy holds, with one line printed.
void keepUnreadable(const std::string& path, const std::string& bytes);

// Reads and parses the whole file and makes the element "all" current; a missing file
// leaves an empty document, an unreadable one is kept aside first.
void loadDocument(const std::string& path, ofXml& xml);

// Closes a file opened for writing; prints a warning when it could not be saved (the
// old file then stays whole, the values in memory).
void reportSave(ofFile& file, const std::string& path);
