// The log file's stream: a line cut short never has the next line glued to it.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <string>

#include "tests/support/TestEnv.h"
#include "utils/logging/LogFileStream.h"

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

// Lines written together behave as lines written one by one: a group cut
// short is ended before what follows, whichever way that is written.
TEST(LogFileStream, GroupOfLinesCutByAFullDiskIsEndedBeforeTheNextWrite) {
  const std::string path = vorbtest::MakeTempDir("cut-group") + "/cut.log";
  int status = vorbtest::RunInChild([&]() -> int {
    vorb::LogFileStream stream;
    if (!stream.open(path)) return 10;
    if (!stream.write("one\ntwo\n", 8)) return 11;
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved;
    if (getrlimit(RLIMIT_FSIZE, &saved) != 0) return 12;
    rlimit full{12, saved.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &full) != 0) return 13;
    if (stream.write("three\nfour\n", 11)) return 14;
    if (setrlimit(RLIMIT_FSIZE, &saved) != 0) return 16;
    if (!stream.write("five\nsix\n", 9)) return 17;
    if (!stream.writeLine("seven", 5)) return 18;
    if (!stream.write("eight\n", 6)) return 19;
    return 0;
  });
  ASSERT_EQ(status, 0);
  EXPECT_EQ(vorbtest::ReadFile(path), "one\ntwo\nthre\nfive\nsix\nseven\neight\n");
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
    const std::string grouped = folder + "/" + std::to_string(i++) + ".log";
    vorbtest::WriteFile(grouped, c.before);
    vorb::LogFileStream group;
    ASSERT_TRUE(group.open(grouped));
    ASSERT_TRUE(group.write("next\n", 5));
    EXPECT_EQ(vorbtest::ReadFile(grouped), c.after) << c.before << " (written as a group)";
  }
}

}  // namespace
