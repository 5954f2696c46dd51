#pragma once
// Files, text buffers and directory listings, relative to the data folder.
#include <cstdint>
#include <string>
#include <vector>

class ofBuffer {
public:
  ofBuffer() = default;
  explicit ofBuffer(std::string text) : text_(std::move(text)) {}
  std::string getText() const { return text_; }
  size_t size() const { return text_.size(); }

private:
  std::string text_;
};

class ofFile {
public:
  enum Mode { Reference, ReadOnly, WriteOnly };

  ofFile() = default;
  ofFile(const std::string& path, Mode mode = ReadOnly);
  ~ofFile();
  ofFile(const ofFile&) = delete;
  ofFile& operator=(const ofFile&) = delete;
  ofFile(ofFile&& other) noexcept;
  ofFile& operator=(ofFile&& other) noexcept;

  // A relative path is taken in the data folder, an absolute one as it is.
  // ReadOnly opens an existing regular file, and only that: a folder, a FIFO or a
  // device is refused without waiting for a writer or touching the device. WriteOnly creates the enclosing folders when
  // missing and writes to a temporary file beside the target, which close() renames
  // over it: the target is never left half written. A symbolic link is followed to the
  // file it finally names, which is replaced in its own folder with its mode (and its
  // owner, where the process may set it) kept; a link that leads nowhere or loops is
  // left as it is and the open fails (see getLinkFault), as it does where a folder, a
  // FIFO or a device stands at the end. Reference only names the path.
  bool open(const std::string& path, Mode mode = ReadOnly);
  // For WriteOnly: false when anything could not be written (the old file stays).
  // The destructor closes the same way when the caller did not.
  bool close();
  bool isOpen() const;

  enum LinkFault { NoLinkFault, DanglingLink, LinkLoop };
  // After a WriteOnly open: why the path, a symbolic link, cannot be written through.
  LinkFault getLinkFault() const { return linkFault_; }

  // The whole file (opened ReadOnly) as text, byte for byte; empty when it cannot be read.
  ofBuffer readToBuffer();
  // Bytes in the file opened ReadOnly when it was opened (0 when none is open).
  uint64_t getSize() const;

  // Renames the file at path() to newPath (both taken as open() takes them), never
  // replacing what already stands at newPath. Needs no permission on the file itself.
  bool renameTo(const std::string& newPath) const;

  // WriteOnly: bytes exactly as given; ints as a standard stream prints them.
  ofFile& operator<<(const std::string& text);
  ofFile& operator<<(const char* text);
  ofFile& operator<<(int value);

  // Asked of the disk at every call.
  bool isDirectory() const;
  bool exists() const;
  // Text after the last '.' of the file name, case unchanged; "" without one. A dot
  // that starts the name does not start an extension: ".hidden" has none.
  std::string getExtension() const;
  // The last component of the path ("b" for "a/b" and for "a/b/").
  std::string getFileName() const;
  std::string path() const { return path_; }

  // Any entry (file or folder) at the path, relative to the data folder.
  static bool doesFileExist(const std::string& path);
  // Removes from the folder the temporary files that WriteOnly files of processes no
  // longer running left behind (a save interrupted by a kill or a power cut).
  // Returns how many were removed.
  static int removeLeftoverTemporaries(const std::string& folder);

private:
  bool commit();
  void discard();

  std::string path_;   // as given
  Mode mode_ = Reference;
  int fd_ = -1;        // ReadOnly: the file; WriteOnly: the temporary file
  uint64_t size_ = 0;  // ReadOnly
  std::string pending_;  // WriteOnly: everything written so far, saved by close()
  std::string tempPath_;
  std::string target_;  // WriteOnly: the file the temporary file replaces
  bool failed_ = false;
  LinkFault linkFault_ = NoLinkFault;
};

// Where a save to a path lands: the path itself when it is not a symbolic link, else
// the end of its chain of links, each relative link taken from its own link's folder.
struct ofLinkEnd {
  enum Kind {
    File,      // path names it: a regular file, or nothing yet where the chain starts
    Dangling,  // a link whose end does not exist
    Loop,      // links that loop, or a chain too long to follow
    Failed,    // what stands there cannot be told, or is no regular file (error says why)
  };
  Kind kind = Failed;
  std::string path;
  int error = 0;
};
ofLinkEnd ofFollowLinks(const std::string& path);

class ofDirectory {
public:
  ofDirectory() = default;
  explicit ofDirectory(const std::string& path) { open(path); }

  // Only names the folder, relative to the data folder or absolute. A path without a
  // trailing '/' gets one, so that path() + a file name always names the entry.
  void open(const std::string& path);
  // Drops the listing and the path.
  void close();
  // Every entry but names starting with '.', in byte order of their names (as ls in
  // the C locale); a missing or unreadable folder lists nothing. Returns the count.
  size_t listDir();
  size_t numFiles() const { return entries_.size(); }
  size_t size() const { return entries_.size(); }
  // Entry i of the last listing (0 <= i < numFiles()) as a Reference to path() + name;
  // outside the listing, a file with an empty path that names nothing.
  ofFile getFile(size_t i) const;
  // Whether entry i was a folder (or a link to one) when listed: the listing tells, so
  // this asks nothing of the file system. False outside the listing.
  bool isDirectory(size_t i) const { return i < entries_.size() && entries_[i].folder; }
  // The folder as opened, ending with '/' (empty for the data folder itself).
  std::string path() const { return path_; }

private:
  std::string path_;
  struct Entry {
    std::string name;
    bool folder;
  };
  std::vector<Entry> entries_;
};
