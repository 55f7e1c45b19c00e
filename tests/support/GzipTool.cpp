/*
 * Writes test input to a file in a temporary folder, has gzip compress it to standard output and
 * returns the captured bytes; both public functions end in the same helper.
 */
#include "tests/support/GzipTool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/process/ProcessRunner.h"
#include "tests/support/TestEnv.h"

namespace vorbtest {
namespace {

std::string GzipFile(const std::string& path) {
  platform::ProcessOptions options;
  options.captureOutput = true;
  options.timeLimit = std::chrono::seconds(60);
  platform::ProcessResult result =
      platform::RunProcess("/usr/bin/gzip", {"-c", "-n", path}, options);
  EXPECT_TRUE(result.succeeded()) << "gzip failed";
  return result.succeeded() ? result.output : std::string();
}

}  // namespace

std::string GzipBytes(const std::string& data) {
  std::string path = MakeTempDir("gzip") + "/data";
  WriteFile(path, data);
  return GzipFile(path);
}

std::string GzipZeros(size_t count) {
  std::string path = MakeTempDir("gzip") + "/zeros";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  EXPECT_GE(fd, 0);
  if (fd < 0) return std::string();
  // Growing the empty file leaves a hole that reads as zeros, so a large count needs no buffer of
  // that size here.
  EXPECT_EQ(ftruncate(fd, static_cast<off_t>(count)), 0);
  close(fd);
  return GzipFile(path);
}

}  // namespace vorbtest
