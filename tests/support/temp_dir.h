#pragma once
// A temporary folder removed with everything in it when the object goes away.
#include <string>

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const;
  // Writes text into a file of the folder (creating sub-folders).
  void write(const std::string& name, const std::string& text) const;
  std::string read(const std::string& name) const;

private:
  std::string path_;
};
