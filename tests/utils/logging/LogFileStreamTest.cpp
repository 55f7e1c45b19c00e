// The log file's stream: a line cut short never has the next line glued to it.
#include "utils/logging/LogFileStream.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "tests/support/TestEnv.h"

namespace {

// The file size limit of the process (RLIMIT_FSIZE) stands in for a full disk,
// in a child so that the limit goes with it.
TEST(LogFileStream, LineCutByAFullDiskIsEndedBeforeTheNextLine) {
  const std::string path = vorbtest::MakeTempDir("cut") + "/cut.log";
  int status = vorbtest::RunInChild([&]() -> int {
    vorb::LogFileStream stream;
    if (!stream.open(path)) return 10;
    if (!stream.writeLine("first", 5)) return 11;
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return 12;
    rlimit full{10, saved.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &full) != 0) return 13;
    if (stream.writeLine("second line", 11)) return 14;
    if (stream.writeLine("lost", 4)) return 15;
    if (setrlimit(RLIMIT_FSIZE, &saved) != 0) return 16;
    if (!stream.writeLine("third", 5)) return 17;
    if (!stream.writeLine("fourth", 6)) return 18;
    return 0;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(vorbtest::ReadFile(path), "first\nseco\nthird\nfourth\n");
}

TEST(LogFileStream, FileEndingInsideALineGetsItsLineEndFirst) {
  const std::string folder = vorbtest::MakeTempDir("ends");
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {{"", "next\n"}, {"whole\n", "whole\nnext\n"}, {"cut sho", "cut sho\nnext\n"}};
  int i = 0;
  for (const Case& c : cases) {
    const std::string path = folder + "/" + std::to_string(i++) + ".log";
    vorbtest::WriteFile(path, c.before);
    vorb::LogFileStream stream;
    ASSERT_TRUE(stream.open(path));
    ASSERT_TRUE(stream.writeLine("next", 4));
    EXPECT_EQ(vorbtest::ReadFile(path), c.after) << c.before;
  }
}

}  // namespace
