// ofFile, ofBuffer and ofDirectory on a temporary data folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "ofFileUtils.h"
#include "ofLog.h"
#include "ofUtils.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Every name in the folder, hidden ones included.
std::set<std::string> allNames(const fs::path& folder) {
  std::set<std::string> names;
  // Reads the disk directly, not through ofDirectory, so the hidden names a save may leave behind
  // are seen too.
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

std::vector<std::string> names(const ofDirectory& dir) {
  std::vector<std::string> list;
  // Names come in ofDirectory's own order, as of its last listDir.
  for (size_t i = 0; i < dir.numFiles(); ++i) list.push_back(dir.getFile(i).getFileName());
  return list;
}

// A fresh folder holding the data folder ("data/") and room outside it.
class FilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    data_ = fs::path(tmp_.path()) / "data";
    fs::create_directory(data_);
    // The previous root and log level are saved here, and TearDown puts them back, so later tests
    // see them unchanged.
    oldRoot_ = ofGetDataPathRoot();
    ofSetDataPathRoot(data_.string());
    oldLevel_ = ofGetLogLevel();
    ofSetLogLevel(OF_LOG_SILENT);
  }
  void TearDown() override {
    ofSetLogLevel(oldLevel_);
    ofSetDataPathRoot(oldRoot_);
  }

  // Raw bytes of a file of the data folder, bypassing ofFile.
  std::string readRaw(const std::string& name) const { return tmp_.read("data/" + name); }
  void writeRaw(const std::string& name, const std::string& bytes) const {
    tmp_.write("data/" + name, bytes);
  }

  // The temporary folder; data_ is its "data" subfolder, which serves as the data path root for
  // each test.
  TempDir tmp_;
  fs::path data_;
  std::string oldRoot_;
  ofLogLevel oldLevel_ = OF_LOG_NOTICE;
};

TEST_F(FilesTest, WritesExactBytesIntoNewFoldersAndReadsThemBack) {
  // A one-byte string holding a NUL, which a plain string literal would end at.
  const std::string nul("\0", 1);
  {
    ofFile out("userdata/sub/settings.xml", ofFile::WriteOnly);
    // A BOM, CRLF, a tab, a NUL and 0xFF show that no byte is translated or dropped on the way to
    // disk.
    out << "<?xml version=\"1.0\"?>\n" << std::string("\xEF\xBB\xBF") << "a\r\nb\t" << nul
        << "\xFF\n";
    // INT_MIN is streamed too and comes out as -2147483648.
    out << -5 << " " << 0 << " " << 42 << " " << 1000 << " " << std::numeric_limits<int>::min();
    EXPECT_TRUE(out.close());
  }
  const std::string expected = "<?xml version=\"1.0\"?>\n\xEF\xBB\xBF" "a\r\nb\t" + nul +
                               "\xFF\n-5 0 42 1000 -2147483648";
  EXPECT_EQ(readRaw("userdata/sub/settings.xml"), expected);

  ofFile in;
  ASSERT_TRUE(in.open("userdata/sub/settings.xml", ofFile::ReadOnly));
  EXPECT_EQ(in.readToBuffer().getText(), expected);
  // A second read returns the full size again rather than nothing.
  EXPECT_EQ(in.readToBuffer().size(), expected.size());  // a second read starts over
  EXPECT_TRUE(in.close());
}

TEST_F(FilesTest, AbsolutePathsStayOutsideTheDataFolder) {
  // An absolute path inside the temporary folder but outside data/.
  const std::string outside = tmp_.file("elsewhere/x.txt");
  {
    ofFile out(outside, ofFile::WriteOnly);
    out << "abs";
  }
  EXPECT_EQ(tmp_.read("elsewhere/x.txt"), "abs");
  // Nothing was created under the data folder for the absolute path.
  EXPECT_TRUE(allNames(data_).empty());
  ofFile in(outside, ofFile::ReadOnly);
  EXPECT_EQ(in.readToBuffer().getText(), "abs");
}

TEST_F(FilesTest, TargetKeepsOldContentUntilCloseAndNoTemporaryFileStays) {
  const std::string target = "userdata/playlists.xml";
  writeRaw(target, "old");
  ofFile out(target, ofFile::WriteOnly);
  out << "new " << 1;
  // Before close, the written bytes are not in the target, which still reads "old".
  EXPECT_EQ(readRaw(target), "old");
  ofDirectory dir("userdata");
  dir.listDir();
  EXPECT_EQ(names(dir), std::vector<std::string>{"playlists.xml"});  // the temporary is hidden

  EXPECT_TRUE(out.close());
  EXPECT_EQ(readRaw(target), "new 1");
  // After close, the target is the only name in the folder, hidden names included.
  EXPECT_EQ(allNames(data_ / "userdata"), std::set<std::string>{"playlists.xml"});
}

TEST_F(FilesTest, DestructorSavesWhatTheCallerDidNotClose) {
  const std::string target = "userdata/midi.xml";
  writeRaw(target, "old");
  {
    ofFile out(target, ofFile::WriteOnly);
    out << "new";
    EXPECT_EQ(readRaw(target), "old");
  }
  // The end of the scope ran the destructor, and the destructor saved.
  EXPECT_EQ(readRaw(target), "new");
  EXPECT_EQ(allNames(data_ / "userdata"), std::set<std::string>{"midi.xml"});
}

TEST_F(FilesTest, MovedWriterSavesOnceWithEverythingWritten) {
  ofFile first("moved.txt", ofFile::WriteOnly);
  first << "a";
  ofFile second(std::move(first));
  EXPECT_TRUE(first.close());  // nothing left to save there
  // The move saved nothing; the file appears only when second is closed.
  EXPECT_FALSE(fs::exists(data_ / "moved.txt"));
  second << "b";
  EXPECT_TRUE(second.close());
  // The writes made before and after the move end up in one file.
  EXPECT_EQ(readRaw("moved.txt"), "ab");
}

// A process that dies in the middle of a save leaves the old file whole.
TEST_F(FilesTest, CrashBeforeCloseLeavesOldFile) {
  const std::string target = "userdata/settings.xml";
  writeRaw(target, "old settings");
  // fork lets a child die in the middle of a save while the test process carries on; only the
  // child writes.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ofFile out(target, ofFile::WriteOnly);
    out << "half of the new settings";
    _exit(0);  // no close, no destructor
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // Checked once the child has been reaped: the old content and a single visible name remain.
  EXPECT_EQ(readRaw(target), "old settings");
  ofDirectory dir("userdata");
  dir.listDir();
  EXPECT_EQ(names(dir), std::vector<std::string>{"settings.xml"});
}

// The disk refuses the bytes (file size limit): close() says so, the old file stays
// and the temporary file is removed.
TEST_F(FilesTest, FailedWriteKeepsOldFile) {
  const std::string target = "userdata/settings.xml";
  writeRaw(target, "old");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Going past RLIMIT_FSIZE would send SIGXFSZ and kill the child; with the signal ignored,
    // write fails with EFBIG instead.
    signal(SIGXFSZ, SIG_IGN);
    // A 4-byte limit, shorter than the content, so writing the content has to fail.
    rlimit limit{4, 4};
    // Exit status 2 marks a setup failure, which the parent's check for status 0 then reports.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    ofFile out(target, ofFile::WriteOnly);
    out << "content longer than the limit";
    // Exit status 0 means close returned false, which is what the parent expects.
    _exit(out.close() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "close() must report the failed write";
  EXPECT_EQ(readRaw(target), "old");
  EXPECT_EQ(allNames(data_ / "userdata"), std::set<std::string>{"settings.xml"});
}

TEST_F(FilesTest, FolderThatCannotBeCreatedFailsAndTouchesNothing) {
  writeRaw("blocker", "a regular file");
  ofFile out;
  // A regular file named blocker stands where a folder would have to be made, so open fails.
  EXPECT_FALSE(out.open("blocker/settings.xml", ofFile::WriteOnly));
  // Writing after the failed open goes on without error, and close still reports false.
  out << "x" << 1;
  EXPECT_FALSE(out.close());
  EXPECT_EQ(readRaw("blocker"), "a regular file");
  EXPECT_EQ(allNames(data_), std::set<std::string>{"blocker"});
}

TEST_F(FilesTest, TargetThatIsAFolderFailsAndKeepsTheFolder) {
  // A non-empty folder stands at the target's name, so it cannot be replaced.
  fs::create_directories(data_ / "userdata/settings.xml/inside");
  ofFile out("userdata/settings.xml", ofFile::WriteOnly);
  out << "x";
  EXPECT_FALSE(out.close());
  EXPECT_TRUE(fs::is_directory(data_ / "userdata/settings.xml/inside"));
  EXPECT_EQ(allNames(data_ / "userdata"), std::set<std::string>{"settings.xml"});
}

// What a link may lead to besides a file (a FIFO here; a device such as /dev/null alike)
// is never replaced by a save through it.
TEST_F(FilesTest, ALinkToSomethingElseThanAFileFailsAndKeepsIt) {
  const fs::path fifo = fs::path(tmp_.path()) / "fifo";
  // The FIFO lies outside the data folder and is reached only through the link.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(data_ / "userdata");
  fs::create_symlink(fifo, data_ / "userdata/settings.xml");
  ofFile out("userdata/settings.xml", ofFile::WriteOnly);
  out << "x";
  EXPECT_FALSE(out.close());
  EXPECT_TRUE(fs::is_fifo(fifo));
  // No temporary file or replacement appears next to the FIFO.
  EXPECT_EQ(allNames(tmp_.path()), (std::set<std::string>{"data", "fifo"}));
}

TEST_F(FilesTest, UnreadablePathsGiveEmptyText) {
  fs::create_directories(data_ / "userdata/folder");
  for (const char* path : {"userdata/missing.xml", "userdata/folder", "nowhere/x.xml"}) {
    ofFile in;
    EXPECT_FALSE(in.open(path, ofFile::ReadOnly)) << path;
    // After a failed open, readToBuffer gives empty text rather than an error.
    EXPECT_EQ(in.readToBuffer().getText(), "") << path;
  }
  ofFile writer("userdata/w.xml", ofFile::WriteOnly);
  EXPECT_EQ(writer.readToBuffer().getText(), "");  // not opened for reading
}

// A FIFO with no writer would block open() for good; a device may never end.
TEST_F(FilesTest, OnlyRegularFilesAreOpenedForReading) {
  fs::create_directories(data_ / "userdata");
  ASSERT_EQ(mkfifo((data_ / "userdata/fifo.xml").c_str(), 0600), 0);
  writeRaw("userdata/plain.xml", "12345");
  fs::create_symlink(data_ / "userdata/plain.xml", data_ / "userdata/link.xml");
  struct Case {
    std::string path;
    bool opens;
    uint64_t size;
  } cases[] = {{"userdata/fifo.xml", false, 0}, {"/dev/zero", false, 0}, {"/dev/null", false, 0},
               {"userdata", false, 0}, {"userdata/plain.xml", true, 5}, {"userdata/link.xml", true, 5}};
  for (const Case& c : cases) {
    ofFile in;
    EXPECT_EQ(in.open(c.path, ofFile::ReadOnly), c.opens) << c.path;
    // getSize is 0 for anything not opened; for the link it gives the 5 bytes of the file it leads
    // to.
    EXPECT_EQ(in.getSize(), c.size) << c.path;
    EXPECT_EQ(in.readToBuffer().getText(), c.opens ? "12345" : "") << c.path;
  }
}

TEST_F(FilesTest, RenameNeverReplacesWhatStandsAtTheNewName) {
  writeRaw("userdata/a.xml", "a");
  writeRaw("userdata/b.xml", "b");
  ofFile a("userdata/a.xml", ofFile::Reference);
  // b.xml already exists, so the rename is refused and both files keep their contents.
  EXPECT_FALSE(a.renameTo("userdata/b.xml"));
  EXPECT_EQ(readRaw("userdata/a.xml"), "a");
  EXPECT_EQ(readRaw("userdata/b.xml"), "b");
  EXPECT_TRUE(a.renameTo("userdata/c.xml"));
  EXPECT_FALSE(fs::exists(data_ / "userdata/a.xml"));
  EXPECT_EQ(readRaw("userdata/c.xml"), "a");
  EXPECT_FALSE(a.renameTo("userdata/d.xml"));  // nothing at a.xml any more
  // Folders move as well; the file's own permissions do not matter.
  fs::create_directories(data_ / "userdata/dir.xml/inside");
  // A folder at the old name moves as a whole, together with what is inside it.
  EXPECT_TRUE(ofFile("userdata/dir.xml", ofFile::Reference).renameTo("userdata/dir.xml.old"));
  EXPECT_TRUE(fs::is_directory(data_ / "userdata/dir.xml.old/inside"));
  writeRaw("userdata/locked.xml", "l");
  fs::permissions(data_ / "userdata/locked.xml", fs::perms::none);
  EXPECT_TRUE(ofFile("userdata/locked.xml", ofFile::Reference).renameTo("userdata/locked.xml.old"));
}

// A saved link stays a link: the file it finally names is replaced in its own folder,
// with its mode, and the link's folder gets nothing. Relative targets are taken from
// each link's own folder, not the working folder, and ".." after a linked folder is
// that folder's parent.
TEST_F(FilesTest, ASaveThroughLinksReplacesTheFileTheyEndAtAndKeepsItsMode) {
  // stick and hop lie outside the data folder; deep is stick/deep, which the link
  // userdata/deeplink also leads to.
  const fs::path stick = fs::path(tmp_.path()) / "stick", deep = stick / "deep", hop = fs::path(tmp_.path()) / "hop";
  fs::create_directories(deep);
  fs::create_directories(hop);
  fs::create_directories(data_ / "userdata");
  fs::create_directory_symlink(deep, data_ / "userdata/deeplink");
  struct Link {
    fs::path at, to;
  };
  struct Case {
    const char* what;
    std::vector<Link> links;  // the first is userdata/file.xml
    fs::path end;
  } cases[] = {
      {"absolute", {{"userdata/file.xml", stick / "a.xml"}}, stick / "a.xml"},
      {"relative to the link's folder", {{"userdata/file.xml", "../../stick/b.xml"}}, stick / "b.xml"},
      {"a chain across folders",
       {{"userdata/file.xml", "../../hop/c.xml"}, {hop / "c.xml", "../stick/deep/c.xml"}},
       deep / "c.xml"},
      {"up from a linked folder", {{"userdata/file.xml", "deeplink/../d.xml"}}, stick / "d.xml"},
  };
  // In "up from a linked folder", deeplink resolves to stick/deep and ".." then gives stick, so
  // the save ends at stick/d.xml; joining the names as text would give userdata/d.xml instead.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const Link& link : c.links) {
      // Link positions given as relative paths are taken under data_; hop/c.xml in the chain case
      // is already absolute.
      const fs::path at = link.at.is_absolute() ? link.at : data_ / link.at;
      // The previous case's link is removed first, because create_symlink throws when the name
      // already exists.
      fs::remove(at);
      fs::create_symlink(link.to, at);
    }
    // The end file gets old content and mode 0600, so the save can be checked for keeping the
    // mode.
    tmp_.write(fs::relative(c.end, tmp_.path()), "old");
    ASSERT_EQ(chmod(c.end.c_str(), 0600), 0);

    ofFile out("userdata/file.xml", ofFile::WriteOnly);
    out << c.what;
    EXPECT_TRUE(out.close());

    EXPECT_EQ(tmp_.read(fs::relative(c.end, tmp_.path())), c.what);
    struct stat info;
    ASSERT_EQ(lstat(c.end.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    // Only the permission bits are compared, against 0600.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    for (const Link& link : c.links) {
      const fs::path at = link.at.is_absolute() ? link.at : data_ / link.at;
      EXPECT_TRUE(fs::is_symlink(at)) << at;
      // Each link still holds the same target text as before the save.
      EXPECT_EQ(fs::read_symlink(at), link.to) << at;
    }
    // The link's folder holds only the link and deeplink: nothing was made there.
    EXPECT_EQ(allNames(data_ / "userdata"), (std::set<std::string>{"file.xml", "deeplink"}));
    // No name containing ".tmp-" is left next to the replaced file.
    for (const std::string& name : allNames(c.end.parent_path()))
      EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
  }
}

// A plain file keeps its mode too, and its owner where the process may give it.
TEST_F(FilesTest, ASaveKeepsTheModeAndOwnerOfTheFileItReplaces) {
  writeRaw("userdata/settings.xml", "old");
  const fs::path file = data_ / "userdata/settings.xml";
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  // Only root may give the file another owner; otherwise the test compares the current owner with
  // itself.
  if (geteuid() == 0) {
    ASSERT_EQ(chown(file.c_str(), 4321, 4322), 0);
  }
  struct stat before;
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  ofFile out("userdata/settings.xml", ofFile::WriteOnly);
  out << "new";
  EXPECT_TRUE(out.close());
  struct stat after;
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(readRaw("userdata/settings.xml"), "new");
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_NE(after.st_ino, before.st_ino);  // replaced, not written in place
}

// A link that leads nowhere or loops is left as it is: nothing is made where it points.
TEST_F(FilesTest, ALinkThatLeadsNowhereOrLoopsIsNotSavedThrough) {
  const fs::path user = data_ / "userdata";
  fs::create_directories(user);
  // plain is a regular file, so the path "plain/file.xml" through it cannot resolve.
  writeRaw("userdata/plain", "a regular file");
  struct Case {
    const char* what;
    std::vector<std::pair<const char*, fs::path>> links;  // the first is userdata/file.xml
    ofFile::LinkFault fault;
  } cases[] = {
      {"to a missing file", {{"file.xml", fs::path(tmp_.path()) / "gone.xml"}}, ofFile::DanglingLink},
      {"into a missing folder", {{"file.xml", "../../unplugged/file.xml"}}, ofFile::DanglingLink},
      {"through a file", {{"file.xml", "plain/file.xml"}}, ofFile::DanglingLink},
      {"to a link to nothing", {{"file.xml", "next"}, {"next", "missing.xml"}}, ofFile::DanglingLink},
      {"to itself", {{"file.xml", "file.xml"}}, ofFile::LinkLoop},
      {"in a ring", {{"file.xml", "b"}, {"b", "c"}, {"c", "file.xml"}}, ofFile::LinkLoop},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from a folder that holds only plain, with the previous case's links
    // removed.
    for (const std::string& name : allNames(user)) {
      if (name != "plain") fs::remove(user / name);
    }
    std::set<std::string> present = {"plain"};
    for (const auto& [name, to] : c.links) {
      fs::create_symlink(to, user / name);
      present.insert(name);
    }
    ofFile out;
    // open fails, and getLinkFault tells why: DanglingLink when the path ends nowhere or passes
    // through a file, LinkLoop for a cycle.
    EXPECT_FALSE(out.open("userdata/file.xml", ofFile::WriteOnly));
    EXPECT_EQ(out.getLinkFault(), c.fault);
    out << "edits";
    EXPECT_FALSE(out.close());
    for (const auto& [name, to] : c.links) EXPECT_EQ(fs::read_symlink(user / name), to) << name;
    EXPECT_EQ(allNames(user), present);
    // Nothing is made outside the data folder either, such as gone.xml or an unplugged folder.
    EXPECT_EQ(allNames(tmp_.path()), (std::set<std::string>{"data"}));
    EXPECT_EQ(readRaw("userdata/plain"), "a regular file");
  }
}

// A target named as long as a folder allows still gets a temporary file beside it.
TEST_F(FilesTest, ATargetWithTheLongestNameIsSaved) {
  // 255 bytes, the longest single name most Linux file systems take, so the "." + name + ".tmp-"
  // pattern described at the next test cannot fit as it is.
  const std::string name(255, 'n');
  fs::create_directories(data_ / "userdata");
  // The link in userdata has a short name; its target outside the data folder carries the long
  // one.
  fs::create_symlink(fs::path(tmp_.path()) / name, data_ / "userdata/playlists.xml");
  tmp_.write(name, "old");
  ofFile out("userdata/playlists.xml", ofFile::WriteOnly);
  out << "new";
  EXPECT_TRUE(out.close());
  EXPECT_EQ(tmp_.read(name), "new");
  EXPECT_TRUE(fs::is_symlink(data_ / "userdata/playlists.xml"));
}

// Temporary files are "." + name + ".tmp-" + pid + "-" + counter.
TEST_F(FilesTest, LeftoverTemporariesOfEndedProcessesAreRemoved) {
  // The child exits at once and is reaped, which gives the pid of a process that has ended.
  pid_t ended = fork();
  ASSERT_GE(ended, 0);
  if (ended == 0) _exit(0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  // getppid is the parent of the test process, which is still running, so it stands for another
  // program in the middle of a save.
  const std::string dead = std::to_string(ended), alive = std::to_string(getppid()), self = std::to_string(getpid());
  // The second name shows that counters of more than one digit also match.
  const std::vector<std::string> removed = {".settings.xml.tmp-" + dead + "-0", ".midi.xml.tmp-" + dead + "-12"};
  // Apart from the live and own pids, each kept name breaks the pattern: no leading dot, no
  // counter, an empty counter, a counter with a letter, or an empty pid.
  const std::set<std::string> kept = {
      ".settings.xml.tmp-" + alive + "-0",  // another program still saving
      ".settings.xml.tmp-" + self + "-3",   // this one
      "settings.xml", ".hidden", "x.tmp-" + dead + "-0", ".x.tmp-" + dead, ".x.tmp-" + dead + "-",
      ".x.tmp-" + dead + "-1a", ".x.tmp--1"};
  for (const std::string& name : removed) writeRaw("userdata/" + name, "partial");
  for (const std::string& name : kept) writeRaw("userdata/" + name, "keep");
  fs::create_directories(data_ / "userdata" / (".dir.tmp-" + dead + "-1"));
  // Only the two files of the ended pid are removed, and the return value counts them.
  EXPECT_EQ(ofFile::removeLeftoverTemporaries("userdata"), 2);
  std::set<std::string> expected = kept;
  expected.insert(".dir.tmp-" + dead + "-1");  // only files are ours
  EXPECT_EQ(allNames(data_ / "userdata"), expected);
  // A missing folder removes nothing and returns 0.
  EXPECT_EQ(ofFile::removeLeftoverTemporaries("missing"), 0);
}

TEST_F(FilesTest, DoesFileExistLooksInTheDataFolder) {
  // An empty file still counts as existing.
  writeRaw("userdata/midi.xml", "");
  tmp_.write("outside.xml", "");
  EXPECT_TRUE(ofFile::doesFileExist("userdata/midi.xml"));
  EXPECT_FALSE(ofFile::doesFileExist("userdata/settings.xml"));
  // A relative name is looked up under the data folder, so outside.xml next to it is not found,
  // while its absolute path is.
  EXPECT_FALSE(ofFile::doesFileExist("outside.xml"));
  EXPECT_TRUE(ofFile::doesFileExist(tmp_.file("outside.xml")));
}

TEST(FileNames, FileNameAndExtension) {
  struct Case { const char* path; const char* name; const char* extension; };
  // The extension is the text after the last dot of the name, with its case kept. A name whose
  // only dot leads it, or one ending in a dot, has none, and dots in folder names do not count. A
  // trailing slash gives the last folder's name.
  const Case cases[] = {
      {"a.mp4", "a.mp4", "mp4"},
      {"clip.MP4", "clip.MP4", "MP4"},
      {"a.b.h264", "a.b.h264", "h264"},
      {"noext", "noext", ""},
      {"videos/clips/x.mp4", "x.mp4", "mp4"},
      {"videos/a.b/clip", "clip", ""},
      {".hidden", ".hidden", ""},
      {".hidden.mp4", ".hidden.mp4", "mp4"},
      {"trailing.", "trailing.", ""},
      {"videos/clips/", "clips", ""},
      {"/abs/take.mp4", "take.mp4", "mp4"},
  };
  for (const Case& c : cases) {
    ofFile file(c.path, ofFile::Reference);
    EXPECT_EQ(file.getFileName(), c.name) << c.path;
    EXPECT_EQ(file.getExtension(), c.extension) << c.path;
  }
}

class DirectoryTest : public FilesTest {
protected:
  void SetUp() override {
    FilesTest::SetUp();
    // Ten visible and two hidden files; the folders made below add two visible entries and one
    // hidden one, 12 visible in all.
    for (const char* name : {"b.mp4", "a.mp4", "clip.MP4", "zz.h264", "noext", "m.txt", "c.mp4",
                             "k.mp4", "e.mp4", "y.mp4", ".hidden", ".DS_Store"}) {
      writeRaw(std::string("videos/clips/") + name, "");
    }
    // take.mp4 is a folder despite its extension, for the isDirectory checks.
    for (const char* name : {"take.mp4", "sub", ".git"}) fs::create_directory(clips() / name);
  }
  fs::path clips() const { return data_ / "videos/clips"; }
};

TEST_F(DirectoryTest, ListsEveryVisibleEntryInByteOrderOfTheNames) {
  for (const char* name : {"Zebra.mp4", "_x.mp4", "\xc3\xa9t\xc3\xa9.mp4"}) writeRaw(std::string("videos/clips/") + name, "");
  ofDirectory dir;
  dir.open("videos/clips/");
  // The 12 visible entries from SetUp plus the three written here; the hidden names are not
  // listed.
  EXPECT_EQ(dir.listDir(), 15u);
  // As ls sorts in the C locale, whatever order the disk gives: upper case before "_",
  // "_" before lower case, non-ASCII UTF-8 last.
  const std::vector<std::string> sorted = {"Zebra.mp4", "_x.mp4", "a.mp4",  "b.mp4",    "c.mp4",
                                           "clip.MP4",  "e.mp4",  "k.mp4",  "m.txt",    "noext",
                                           "sub",       "take.mp4", "y.mp4", "zz.h264", "\xc3\xa9t\xc3\xa9.mp4"};
  EXPECT_EQ(names(dir), sorted);
  // Listing again gives the same entries in the same order, with nothing appended.
  dir.listDir();
  EXPECT_EQ(names(dir), sorted);
}

TEST_F(DirectoryTest, EntryPathsArePathPlusNameWithOrWithoutTrailingSlash) {
  for (const char* opened : {"videos/clips", "videos/clips/"}) {
    ofDirectory dir(opened);
    dir.listDir();
    // path() ends in exactly one slash, whether or not the opened path had one.
    EXPECT_EQ(dir.path(), "videos/clips/") << opened;
    ASSERT_GT(dir.numFiles(), 0u);
    for (size_t i = 0; i < dir.numFiles(); ++i) {
      ofFile entry = dir.getFile(i);
      EXPECT_EQ(entry.path(), dir.path() + entry.getFileName());
      EXPECT_TRUE(entry.exists()) << entry.path();
    }
  }
}

TEST_F(DirectoryTest, IsDirectoryIsAskedOfTheDiskAtEachCall) {
  ofDirectory dir("videos/clips");
  dir.listDir();
  const std::vector<std::string> listed = names(dir);
  auto indexOf = [&](const std::string& name) {
    // A name that is not listed gives listed.size().
    return static_cast<size_t>(std::find(listed.begin(), listed.end(), name) - listed.begin());
  };
  EXPECT_TRUE(dir.getFile(indexOf("take.mp4")).isDirectory());
  EXPECT_TRUE(dir.getFile(indexOf("sub")).isDirectory());
  EXPECT_FALSE(dir.getFile(indexOf("a.mp4")).isDirectory());

  fs::remove(clips() / "sub");
  fs::remove(clips() / "a.mp4");
  fs::create_directory(clips() / "a.mp4");
  // Each call asks the disk again, so the removed sub no longer reads as a folder, and a.mp4 now
  // does.
  EXPECT_FALSE(dir.getFile(indexOf("sub")).isDirectory());
  EXPECT_TRUE(dir.getFile(indexOf("a.mp4")).isDirectory());
  EXPECT_EQ(names(dir), listed);  // the listing itself changes only at listDir

  dir.listDir();
  const std::vector<std::string> relisted = names(dir);
  // The new listing no longer holds sub.
  EXPECT_EQ(std::count(relisted.begin(), relisted.end(), "sub"), 0);
}

TEST_F(DirectoryTest, MissingOrUnreadableFoldersListNothing) {
  // A missing folder, a regular file and a missing absolute path each list 0 entries.
  for (const char* path : {"videos/none", "videos/clips/a.mp4", "/nonexistent/folder"}) {
    ofDirectory dir(path);
    EXPECT_EQ(dir.listDir(), 0u) << path;
    EXPECT_EQ(dir.numFiles(), 0u) << path;
  }
  ofDirectory dir("videos/clips");
  EXPECT_GT(dir.listDir(), 0u);
  dir.close();
  EXPECT_EQ(dir.numFiles(), 0u);
  // After close the listing is empty, and the entry at index 0 neither exists nor is a folder.
  EXPECT_FALSE(dir.getFile(0).exists());
  EXPECT_FALSE(dir.getFile(0).isDirectory());
}

TEST_F(DirectoryTest, DataFolderItselfAndAbsoluteFolders) {
  // An empty path opens the data folder itself, whose only entry is videos.
  ofDirectory root("");
  root.listDir();
  EXPECT_EQ(names(root), std::vector<std::string>{"videos"});
  EXPECT_TRUE(root.getFile(0).isDirectory());

  ofDirectory relative("videos/clips");
  relative.listDir();
  ofDirectory absolute(clips().string());
  absolute.listDir();
  EXPECT_EQ(names(absolute), names(relative));
  // clips() has no trailing slash, and the entry path joins it to the name with a single "/".
  EXPECT_EQ(absolute.getFile(0).path(), clips().string() + "/" + absolute.getFile(0).getFileName());
}

}  // namespace
