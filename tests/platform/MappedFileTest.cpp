#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <utility>

#include "platform/files/MappedFile.h"
#include "tests/support/TestEnv.h"

using platform::MappedFile;

TEST(MappedFile, MapsTheWholeFileAndKeepsItThroughAMove) {
  std::string dir = vorbtest::MakeTempDir("mapped");
  // With "end" this makes 10003 bytes, not a multiple of the page size, so a length rounded to
  // pages would show.
  std::string content(10000, 'x');
  content += "end";
  vorbtest::WriteFile(dir + "/file", content);
  MappedFile mapped;
  MappedFile::Step failed;
  ASSERT_EQ(mapped.Map(dir + "/file", failed), 0);
  MappedFile moved = std::move(mapped);
  // The source must read as empty after the move.
  EXPECT_EQ(mapped.size(), 0u);
  ASSERT_EQ(moved.size(), content.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(moved.data()), moved.size()), content);
}

TEST(MappedFile, NamesTheStepThatFailed) {
  std::string dir = vorbtest::MakeTempDir("mapped");
  vorbtest::WriteFile(dir + "/empty", "");
  ASSERT_EQ(mkfifo((dir + "/pipe").c_str(), 0600), 0);
  struct Case {
    const char* name;
    MappedFile::Step step;
  } cases[] = {
      {"missing", MappedFile::Step::kOpen},
      {"empty", MappedFile::Step::kMap},
      {"pipe", MappedFile::Step::kMap},  // opened without waiting for a writer
  };
  for (const Case& c : cases) {
    MappedFile mapped;
    // No case expects this value, so a Map that fails without setting the step is noticed.
    MappedFile::Step failed = MappedFile::Step::kStatus;
    EXPECT_NE(mapped.Map(dir + "/" + c.name, failed), 0) << c.name;
    EXPECT_EQ(failed, c.step) << c.name;
    EXPECT_EQ(mapped.data(), nullptr) << c.name;
  }
}
