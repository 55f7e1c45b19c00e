// scripts/suite.sh, the test command of one build, on small builds of its
// own: a folder with a CTest file and, for the ThreadSanitizer case, a cache
// that says so.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/ScriptRun.h"
#include "tests/support/TestEnv.h"

namespace {

const std::string kSuite = std::string(VORB_SOURCE_DIR) + "/scripts/suite.sh";

// A build whose tests are "passes", "fails" (it prints why) and, in its
// folder "sub", "options" (it prints the sanitizer options it was given).
std::string MakeBuild(bool tsan) {
  std::string build = vorbtest::MakeTempDir("build");
  // A run at the root sees three tests, since subdirs leads ctest on into sub; a run in sub sees
  // one. The failing test prints its reason before it exits, so a test can look for that text in
  // the script's output.
  vorbtest::WriteFile(build + "/CTestTestfile.cmake",
                      "add_test(passes \"/bin/true\")\n"
                      "add_test(fails \"/bin/sh\" \"-c\" \"echo the reason it failed; exit 1\")\n"
                      "subdirs(\"sub\")\n");
  mkdir((build + "/sub").c_str(), 0700);
  vorbtest::WriteFile(
      build + "/sub/CTestTestfile.cmake",
      "add_test(options \"/bin/sh\" \"-c\" \"echo asan=$ASAN_OPTIONS tsan=$TSAN_OPTIONS\")\n");
  // This one cache line is all that differs between the two kinds of build, so a difference in the
  // printed options comes from it.
  vorbtest::WriteFile(build + "/CMakeCache.txt",
                      tsan ? "VORB_TSAN:BOOL=ON\n" : "VORB_SANITIZE:BOOL=ON\n");
  return build;
}

}  // namespace

TEST(SuiteScript, AFilterThatMatchesNothingFails) {
  std::string build = MakeBuild(false);
  // By default ctest itself reports success when a filter selects nothing, so a mistyped name
  // would look like a pass. Any status but 0 will do here.
  vorbtest::ScriptRun run = vorbtest::RunScript({}, {kSuite, build, "-R", "no_such_test"});
  EXPECT_NE(run.status, 0) << run.Text();
  EXPECT_TRUE(run.Has("No tests were found")) << run.Text();
}

TEST(SuiteScript, SaysWhatFailedAndWhatPassed) {
  struct Case {
    std::string filter;
    int status;
    std::string shown;
  };
  // 8 is ctest's own status for failed tests, so the script has to hand it on unchanged. The
  // anchors keep each filter to a single test, hence "out of 1".
  const Case cases[] = {
      {"^passes$", 0, "100% tests passed, 0 tests failed out of 1"},
      {"^fails$", 8, "the reason it failed"},
      {"^fails$", 8, "0% tests passed, 1 tests failed out of 1"},
  };
  std::string build = MakeBuild(false);
  for (const Case& c : cases) {
    vorbtest::ScriptRun run = vorbtest::RunScript({}, {kSuite, build, "-R", c.filter});
    EXPECT_EQ(run.status, c.status) << c.filter << "\n" << run.Text();
    EXPECT_TRUE(run.Has(c.shown)) << c.shown << "\n" << run.Text();
  }
}

TEST(SuiteScript, GivesEachBuildItsSanitizerOptions) {
  struct Case {
    bool tsan;
    std::string shown;
  };
  // The second row's text starts with "asan= tsan=", so it is found only when ASAN_OPTIONS is
  // empty in a ThreadSanitizer build.
  const Case cases[] = {
      {false,
       "asan=detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0 "
       "tsan="},
      {true, "asan= tsan=halt_on_error=1:second_deadlock_stack=1:suppressions=" VORB_SOURCE_DIR
             "/scripts/tsan.supp"},
  };
  for (const Case& c : cases) {
    std::string build = MakeBuild(c.tsan);
    // The folder sub has no CMakeCache.txt of its own, so its run passes only if the build's kind
    // is still found from below the root.
    for (const std::string& folder : {build, build + "/sub"}) {
      // Options inherited from the caller would hide what the script sets. A passing test's output
      // is shown by ctest only with -V, and the echoed line is such output.
      vorbtest::ScriptRun run = vorbtest::RunScript({"-u", "ASAN_OPTIONS", "-u", "TSAN_OPTIONS"},
                                                    {kSuite, folder, "-R", "^options$", "-V"});
      EXPECT_EQ(run.status, 0) << run.Text();
      EXPECT_TRUE(run.Has(c.shown)) << c.shown << "\n" << run.Text();
    }
  }
}

TEST(SuiteScript, RunsTheTestsOfOneFolderAlone) {
  std::string build = MakeBuild(false);
  vorbtest::ScriptRun run = vorbtest::RunScript({}, {kSuite, build + "/sub"});
  EXPECT_EQ(run.status, 0) << run.Text();
  EXPECT_TRUE(run.Has("100% tests passed, 0 tests failed out of 1")) << run.Text();
  // The summary says "failed", which does not contain "fails", so only the root's test name could
  // trip this check.
  EXPECT_FALSE(run.Has("fails")) << run.Text();
}

TEST(SuiteScript, RefusesAFolderWithoutTests) {
  struct Case {
    std::vector<std::string> arguments;
    std::string shown;
  };
  const std::string empty = vorbtest::MakeTempDir("empty");
  // The second row passes no folder at all. Both expect 2, which stays apart from the 8 of a run
  // with failed tests.
  const Case cases[] = {
      {{empty}, "suite.sh: " + empty + " is not a configured build with tests"},
      {{}, "usage"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {kSuite};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    vorbtest::ScriptRun run = vorbtest::RunScript({}, argv);
    EXPECT_EQ(run.status, 2) << run.Text();
    EXPECT_TRUE(run.Has(c.shown)) << c.shown << "\n" << run.Text();
  }
}
