// The main of every test executable: isolates the process before the first
// test (and before any library code runs), cleans up after the last.
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

int main(int argc, char** argv) {
  vorbtest::IsolateProcess();
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  vorbtest::CleanUpIsolation();
  return result;
}
