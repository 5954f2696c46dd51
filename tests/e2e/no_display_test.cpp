// The program where no window can open: it says why on standard error, in one line,
// and ends with a failure status.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include "program_run.h"

namespace {
using namespace std::chrono_literals;

TEST(NoDisplay, OneLineOnStandardErrorNamesTheDriversTriedAndTheStatusIsAFailure) {
  struct Case {
    const char* videoDriver;  // empty: SDL chooses
    const char* reason;       // part of the line
    const char* tried;
  } cases[] = {
      {"x11", "x11 not available", "x11"},
      {"no-such-driver", "no-such-driver not available", "no-such-driver"},
      // Never the drivers that show nothing: they would run the program unseen.
      {"", "no display", "x11: x11 not available; wayland: XDG_RUNTIME_DIR not set; KMSDRM: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.videoDriver);
    // A machine with a graphics card lets KMSDRM open a screen without any display.
    if (!*c.videoDriver && std::filesystem::exists("/dev/dri")) continue;
    ProgramRun program;
    program.startWithoutDisplay(c.videoDriver);
    const auto status = program.process().waitExit(20s);
    ASSERT_TRUE(status) << "the program still runs";
    EXPECT_EQ(status->signal, 0) << status->describe();
    EXPECT_NE(status->code, 0) << status->describe();
    const std::string err = program.process().err();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("cannot open the window: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_NE(err.find(std::string("(SDL video drivers tried: ") + c.tried), std::string::npos) << err;
    EXPECT_EQ(err.find("offscreen"), std::string::npos) << err;
    EXPECT_EQ(program.process().out().rfind("\nCorvanel 1.4 - RPI\n", 0), 0u) << "the banner comes first";
  }
}

}  // namespace
