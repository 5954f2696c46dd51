// The main of every test program: the environment is sealed before any test runs, so a
// suite passes alike on a desktop and on a machine with no display at all.
#include <gtest/gtest.h>
#include "sealed_environment.h"

int main(int argc, char** argv) {
  sealEnvironment();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
