// The main of every test executable: isolates the process before the first
// test (and before any library code runs), cleans up after the last.
#include <gtest/gtest.h>

#include "tests/support/TestEnv.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's reading of dynamic TLS blocks is off, also when a
// test is run without scripts/suite.sh (which says why).
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
#endif

int main(int argc, char** argv) {
  vorbtest::IsolateProcess();
  ::testing::InitGoogleTest(&argc, argv);
  int result = RUN_ALL_TESTS();
  vorbtest::CleanUpIsolation();
  return result;
}
