#include "ofFileUtils.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "ofLog.h"
#include "ofUtils.h"

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> tempCounter{0};

constexpr const char* kTempMark = ".tmp-";

// Opens a new temporary file beside the target. The name, "." + the target's name +
// ".tmp-" + pid + "-" + counter, starts with '.' so that a file left behind by a crash
// never shows up in a folder listing, and holds the pid so that a later start can
// tell whose it is; O_EXCL makes sure it is ours alone (and follows no link). A long
// target name is cut so that the whole name stays within what a folder allows.
int createTempBeside(const fs::path& target, std::string& tempPath) {
  constexpr size_t kNameRoom = 200;  // of NAME_MAX's 255, the rest for the mark, pid and counter
  const std::string name = target.filename().string().substr(0, kNameRoom);
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path candidate = target.parent_path() /
        ("." + name + kTempMark + std::to_string(getpid()) + "-" + std::to_string(tempCounter++));
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      tempPath = candidate.string();
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

// Gives the new file the owner and mode of the one it replaces. A file system without
// owners or modes (FAT on a memory stick), or an owner the process may not give,
// refuses with EPERM: the file then keeps the ones it was made with.
bool keepOwnerAndMode(int fd, const fs::path& target) {
  struct stat old, made;
  if (::stat(target.c_str(), &old) != 0) return errno == ENOENT;  // a new file
  if (::fstat(fd, &made) != 0) return false;
  bool given = false;
  if (old.st_uid != made.st_uid || old.st_gid != made.st_gid) {
    if (::fchown(fd, old.st_uid, old.st_gid) == 0) {
      given = true;
    } else if (errno != EPERM) {
      return false;
    }
  }
  // Set after the owner, since giving a file away may clear its set-id bits.
  const mode_t mode = old.st_mode & 07777;
  if (!given && (made.st_mode & 07777) == mode) return true;
  return ::fchmod(fd, mode) == 0 || errno == EPERM;
}

// The target of the link at `link`, as written in it.
bool readLink(const fs::path& link, std::string& target) {
  std::string buffer(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (n < 0) return false;
    if (static_cast<size_t>(n) < buffer.size()) {
      target.assign(buffer.data(), static_cast<size_t>(n));
      return true;
    }
    buffer.resize(buffer.size() * 2);  // may have been cut: read it again with more room
  }
}

bool writeAll(int fd, const std::string& bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The pid in a temporary file's name ("." name ".tmp-" pid "-" counter), or 0 when
// the name is not one of ours.
pid_t temporaryFileOwner(const std::string& name) {
  const size_t mark = name.rfind(kTempMark);
  if (name.size() < 2 || name[0] != '.' || mark == std::string::npos || mark < 2) return 0;
  const size_t pidAt = mark + std::strlen(kTempMark), dash = name.find('-', pidAt);
  if (dash == std::string::npos) return 0;
  auto isNumber = [](const std::string& t) {
    return !t.empty() && t.size() <= 9 && t.find_first_not_of("0123456789") == std::string::npos;
  };
  const std::string pid = name.substr(pidAt, dash - pidAt);
  if (!isNumber(pid) || !isNumber(name.substr(dash + 1))) return 0;
  return static_cast<pid_t>(std::stol(pid));
}

bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Makes the rename itself durable; the new file is already whole, so a failure here
// changes nothing for the caller.
void syncFolder(const fs::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

ofLinkEnd ofFollowLinks(const std::string& path) {
  // As many links as the kernel follows in one path before it calls them a loop.
  constexpr int kMaxLinks = 40;
  fs::path at = path;
  for (int links = 0; links <= kMaxLinks; ++links) {
    struct stat info;
    if (::lstat(at.c_str(), &info) != 0) {
      const int err = errno;
      if (links > 0 && (err == ENOENT || err == ENOTDIR)) return {ofLinkEnd::Dangling, at.string(), err};
      if (err == ELOOP) return {ofLinkEnd::Loop, at.string(), err};
      if (err == ENOENT) return {ofLinkEnd::File, at.string(), 0};
      return {ofLinkEnd::Failed, at.string(), err};
    }
    if (S_ISREG(info.st_mode)) return {ofLinkEnd::File, at.string(), 0};
    // A folder, or a FIFO or device that a link may well lead to: never replaced.
    if (!S_ISLNK(info.st_mode)) return {ofLinkEnd::Failed, at.string(), S_ISDIR(info.st_mode) ? EISDIR : EINVAL};
    std::string target;
    if (!readLink(at, target)) return {ofLinkEnd::Failed, at.string(), errno};
    // Not normalised: ".." after a linked folder is that folder's parent, as the kernel takes it.
    at = at.parent_path() / target;
  }
  return {ofLinkEnd::Loop, at.string(), ELOOP};
}

// ---- ofFile ----

ofFile::ofFile(const std::string& path, Mode mode) { open(path, mode); }

ofFile::~ofFile() { close(); }

ofFile::ofFile(ofFile&& other) noexcept
    : path_(std::move(other.path_)),
      mode_(other.mode_),
      fd_(other.fd_),
      pending_(std::move(other.pending_)),
      tempPath_(std::move(other.tempPath_)),
      target_(std::move(other.target_)),
      failed_(other.failed_),
      linkFault_(other.linkFault_) {
  other.mode_ = Reference;
  other.fd_ = -1;
  other.failed_ = false;
}

ofFile& ofFile::operator=(ofFile&& other) noexcept {
  if (this != &other) {
    close();
    path_ = std::move(other.path_);
    mode_ = other.mode_;
    fd_ = other.fd_;
    pending_ = std::move(other.pending_);
    tempPath_ = std::move(other.tempPath_);
    target_ = std::move(other.target_);
    failed_ = other.failed_;
    linkFault_ = other.linkFault_;
    other.mode_ = Reference;
    other.fd_ = -1;
    other.failed_ = false;
  }
  return *this;
}

bool ofFile::open(const std::string& path, Mode mode) {
  close();
  path_ = path;
  mode_ = mode;
  const fs::path target = ofToDataPath(path);
  switch (mode) {
    case Reference:
      return true;
    case ReadOnly: {
      // Non-blocking, so that opening a FIFO does not wait for a writer.
      fd_ = ::open(target.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
      struct stat info;
      if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd_);
        fd_ = -1;
      }
      if (fd_ >= 0) size_ = static_cast<uint64_t>(info.st_size);
      return fd_ >= 0;
    }
    case WriteOnly: {
      std::error_code ec;
      if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
      const ofLinkEnd end = ofFollowLinks(target.string());
      int err = end.error;
      if (end.kind == ofLinkEnd::File) {
        target_ = end.path;
        fd_ = createTempBeside(target_, tempPath_);
        if (fd_ < 0) err = errno;
      } else if (end.kind != ofLinkEnd::Failed) {
        linkFault_ = end.kind == ofLinkEnd::Dangling ? DanglingLink : LinkLoop;
      }
      if (fd_ < 0) {
        failed_ = true;
        ofLogError("ofFile") << "cannot write " << target.string() << ": " << std::strerror(err);
      }
      return fd_ >= 0;
    }
  }
  return false;
}

bool ofFile::close() {
  bool ok = true;
  if (mode_ == WriteOnly) {
    ok = commit();
  } else if (fd_ >= 0) {
    ::close(fd_);
  }
  fd_ = -1;
  size_ = 0;
  mode_ = Reference;
  pending_.clear();
  pending_.shrink_to_fit();
  tempPath_.clear();
  target_.clear();
  failed_ = false;
  linkFault_ = NoLinkFault;
  return ok;
}

// Writes everything to the temporary file, makes it durable and renames it over the
// target. Any failure removes the temporary file and leaves the target as it was.
bool ofFile::commit() {
  if (failed_ || fd_ < 0) {
    discard();
    return false;
  }
  int err = 0;
  if (!writeAll(fd_, pending_) || !keepOwnerAndMode(fd_, target_) || ::fsync(fd_) != 0) err = errno;
  if (::close(fd_) != 0 && err == 0) err = errno;
  fd_ = -1;
  if (err == 0 && ::rename(tempPath_.c_str(), target_.c_str()) != 0) err = errno;
  if (err != 0) {
    ofLogError("ofFile") << "cannot write " << target_ << ": " << std::strerror(err);
    discard();
    return false;
  }
  syncFolder(fs::path(target_).parent_path());
  return true;
}

void ofFile::discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
}

bool ofFile::isOpen() const { return fd_ >= 0; }

uint64_t ofFile::getSize() const { return mode_ == ReadOnly && fd_ >= 0 ? size_ : 0; }

bool ofFile::renameTo(const std::string& newPath) const {
  if (path_.empty() || newPath.empty()) return false;
  const fs::path from = ofToDataPath(path_), to = ofToDataPath(newPath);
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without RENAME_NOREPLACE: a hard link refuses an existing target
  // as well. (Folders cannot be linked: they stay where they are.)
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  if (::unlink(from.c_str()) != 0) {
    ::unlink(to.c_str());
    return false;
  }
  return true;
}

ofBuffer ofFile::readToBuffer() {
  if (mode_ != ReadOnly || fd_ < 0) return ofBuffer();
  std::string text;
  char chunk[65536];
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(fd_, chunk, sizeof chunk, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ofBuffer();
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
    offset += n;
  }
  return ofBuffer(std::move(text));
}

ofFile& ofFile::operator<<(const std::string& text) {
  if (mode_ == WriteOnly && !failed_) pending_ += text;
  return *this;
}

ofFile& ofFile::operator<<(const char* text) {
  if (text != nullptr) *this << std::string(text);
  return *this;
}

ofFile& ofFile::operator<<(int value) { return *this << std::to_string(value); }

bool ofFile::isDirectory() const {
  std::error_code ec;
  return !path_.empty() && fs::is_directory(ofToDataPath(path_), ec);
}

bool ofFile::exists() const {
  std::error_code ec;
  return !path_.empty() && fs::exists(ofToDataPath(path_), ec);
}

std::string ofFile::getFileName() const {
  size_t end = path_.find_last_not_of('/');
  if (end == std::string::npos) return "";
  size_t slash = path_.rfind('/', end);
  size_t begin = slash == std::string::npos ? 0 : slash + 1;
  return path_.substr(begin, end + 1 - begin);
}

std::string ofFile::getExtension() const {
  const std::string name = getFileName();
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return "";
  return name.substr(dot + 1);
}

bool ofFile::doesFileExist(const std::string& path) {
  std::error_code ec;
  return fs::exists(ofToDataPath(path), ec);
}

int ofFile::removeLeftoverTemporaries(const std::string& folder) {
  int removed = 0;
  std::error_code ec;
  fs::directory_iterator it(ofToDataPath(folder), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const pid_t owner = temporaryFileOwner(it->path().filename().string());
    if (owner <= 0 || owner == getpid() || processRuns(owner)) continue;
    std::error_code kind;
    if (it->is_regular_file(kind) && ::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

// ---- ofDirectory ----

void ofDirectory::open(const std::string& path) {
  entries_.clear();
  path_ = path;
  if (!path_.empty() && path_.back() != '/') path_ += '/';
}

void ofDirectory::close() {
  entries_.clear();
  path_.clear();
}

size_t ofDirectory::listDir() {
  entries_.clear();
  std::error_code ec;
  fs::directory_iterator it(ofToDataPath(path_), ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    // The type comes with the listing on most file systems; a link is followed.
    std::error_code typeError;
    const bool folder = it->is_directory(typeError);
    entries_.push_back(Entry{std::move(name), folder});
  }
  // Byte order, as ls lists in the C locale: the same folder always lists the same way.
  std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries_.size();
}

ofFile ofDirectory::getFile(size_t i) const {
  if (i >= entries_.size()) return ofFile();
  return ofFile(path_ + entries_[i].name, ofFile::Reference);
}
