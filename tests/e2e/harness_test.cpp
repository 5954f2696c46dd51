// The pieces the end-to-end tests stand on: a wrong screenshot decoder or a
// leaking child process would make those tests lie.
#include <gtest/gtest.h>
#include <signal.h>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>
#include "process.h"
#include "screenshot.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;

// Describes one pixel format for the XWD decoder test, the 2 x 2 pixel values written in it, and
// the colours each pixel must decode to.
struct XwdCase {
  const char* name;
  bool msbFirst;
  int bitsPerPixel;
  uint32_t redMask, greenMask, blueMask;
  // Pixel values of a 2 x 2 image, row by row, and what they must decode to.
  uint32_t pixels[4];
  uint32_t rgb[4];
};

// An XWD file as xwd writes it: header, window name, colour records, then rows
// padded beyond the pixels.
std::string makeXwd(const XwdCase& c, int colorRecords) {
  const std::string windowName = "root";
  const int bytesPerPixel = c.bitsPerPixel / 8;
  // Each row carries 4 bytes of padding after its pixels. With 32 bits per pixel a row is 8 pixel
  // bytes plus 4, so 12 bytes.
  const int bytesPerLine = 2 * bytesPerPixel + 4;
  // The 25 header words follow the XWD layout and are written big-endian. Word 0 is the header
  // size: 100 bytes of words plus "root" and its NUL, which is 105. Word 2 is the pixmap format
  // (2), word 11 is bits per pixel, word 12 is bytes per line, and word 19 is the count of colour
  // records.
  const uint32_t header[25] = {
      uint32_t(100 + windowName.size() + 1), 7, 2, 24, 2, 2, 0, c.msbFirst ? 1u : 0u, 32,
      c.msbFirst ? 1u : 0u, 32, uint32_t(c.bitsPerPixel), uint32_t(bytesPerLine), 4,
      c.redMask, c.greenMask, c.blueMask, 8, 256, uint32_t(colorRecords), 2, 2, 0, 0, 0};
  std::string file;
  for (uint32_t v : header)
    for (int shift = 24; shift >= 0; shift -= 8) file += char(v >> shift);
  file += windowName + '\0';
  // Each colour record is 12 bytes of filler. A decoder that skips the wrong number of bytes reads
  // filler instead of pixels and fails the colour checks.
  file += std::string(12 * colorRecords, '\x55');
  for (int y = 0; y < 2; y++) {
    for (int x = 0; x < 2; x++) {
      const uint32_t p = c.pixels[y * 2 + x];
      for (int i = 0; i < bytesPerPixel; i++) {
        const int shift = c.msbFirst ? 8 * (bytesPerPixel - 1 - i) : 8 * i;
        file += char(p >> shift);
      }
    }
    file += std::string(4, '\x77');
  }
  return file;
}

// In lsb_rgb_32 the first pixel's top byte, 0xFF, lies outside every mask and must be ignored. In
// msb_565_16 the 5- and 6-bit fields must scale to full 8-bit values, so 0xF800 becomes 0xFF0000.
const XwdCase kXwdCases[] = {
    {"lsb_rgb_32", false, 32, 0xFF0000, 0x00FF00, 0x0000FF,
     {0xFFFE00C3, 0x0059B1FF, 0x00FFB000, 0x00303030},
     {0xFE00C3, 0x59B1FF, 0xFFB000, 0x303030}},
    {"msb_rgb_32", true, 32, 0xFF0000, 0x00FF00, 0x0000FF,
     {0x00FE00C3, 0x0059B1FF, 0x00FFB000, 0x00010203},
     {0xFE00C3, 0x59B1FF, 0xFFB000, 0x010203}},
    {"lsb_bgr_32", false, 32, 0x0000FF, 0x00FF00, 0xFF0000,
     {0x00C300FE, 0x00FFB159, 0x0000B0FF, 0x00030201},
     {0xFE00C3, 0x59B1FF, 0xFFB000, 0x010203}},
    {"msb_565_16", true, 16, 0xF800, 0x07E0, 0x001F,
     {0xF800, 0x07E0, 0x001F, 0xFFFF},
     {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}},
};

class XwdDecoding : public ::testing::TestWithParam<XwdCase> {};

TEST_P(XwdDecoding, HonoursByteOrderMasksColourRecordsAndRowPadding) {
  const XwdCase& c = GetParam();
  const Screenshot shot = Screenshot::fromXwd(makeXwd(c, 3));
  ASSERT_EQ(shot.width(), 2);
  ASSERT_EQ(shot.height(), 2);
  for (int i = 0; i < 4; i++)
    EXPECT_EQ(hexColor(shot.rgb(i % 2, i / 2)), hexColor(c.rgb[i])) << "pixel " << i;
  // x = 2 is one past the 2-pixel width.
  EXPECT_THROW(shot.rgb(2, 0), std::out_of_range);
}

INSTANTIATE_TEST_SUITE_P(Formats, XwdDecoding, ::testing::ValuesIn(kXwdCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(XwdDecodingErrors, RejectsTruncatedAndNonZPixmapFiles) {
  // With no colour records the file is 105 + 2 * 12 = 129 bytes. Dropping the last byte cuts the
  // final row's padding, and 60 bytes stops inside the header.
  const std::string good = makeXwd(kXwdCases[0], 0);
  EXPECT_THROW(Screenshot::fromXwd(good.substr(0, good.size() - 1)), std::runtime_error);
  EXPECT_THROW(Screenshot::fromXwd(good.substr(0, 60)), std::runtime_error);
  std::string xyPixmap = good;
  // Byte 11 is the low byte of header word 2, the pixmap format.
  xyPixmap[11] = 1;  // pixmap format
  EXPECT_THROW(Screenshot::fromXwd(xyPixmap), std::runtime_error);
}

TEST(ChildProcessTest, CapturesBothStreamsWithItsEnvironmentFolderAndStatus) {
  TempDir dir;
  // The variable is set in this process, so the child would inherit it unless unsetEnv removes it.
  // The shell prints "gone" only when it is unset.
  ASSERT_EQ(setenv("CORVANEL_HARNESS_REMOVED", "still here", 1), 0);
  ProcessOptions options;
  options.argv = {"sh", "-c",
                  "echo \"$CORVANEL_HARNESS_ADDED ${CORVANEL_HARNESS_REMOVED-gone}\"; pwd; "
                  "echo oops >&2; exit 3"};
  options.setEnv = {{"CORVANEL_HARNESS_ADDED", "added"}};
  options.unsetEnv = {"CORVANEL_HARNESS_REMOVED"};
  options.workingDir = dir.path();
  ChildProcess child(options);
  const auto status = child.waitExit(20s);
  // The variable is unset before the asserts so that a failed assert cannot leave it in this
  // process's environment.
  unsetenv("CORVANEL_HARNESS_REMOVED");
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exitedWith(3)) << status->describe();
  EXPECT_EQ(child.out(),
            "added gone\n" + std::filesystem::canonical(dir.path()).string() + "\n");
  EXPECT_EQ(child.err(), "oops\n");
}

ProcessOptions command(std::vector<std::string> argv) {
  ProcessOptions options;
  options.argv = std::move(argv);
  return options;
}

TEST(ChildProcessTest, AChildStillRunningIsKilledWhenTheObjectGoes) {
  pid_t pid;
  {
    ChildProcess child(command({"sleep", "60"}));
    pid = child.pid();
    // An empty result means the 100 ms ran out while the child was still running.
    EXPECT_FALSE(child.waitExit(100ms));
    EXPECT_TRUE(child.running());
  }
  // Killed and reaped: the pid names no process any more.
  const int result = kill(pid, 0);
  // errno is saved at once, before the EXPECT macros can change it.
  const int error = errno;
  EXPECT_EQ(result, -1);
  EXPECT_EQ(error, ESRCH);
}

TEST(ChildProcessTest, StartingAMissingProgramThrows) {
  EXPECT_THROW(ChildProcess child(command({"/nonexistent/corvanel-harness"})), std::runtime_error);
}

}  // namespace
