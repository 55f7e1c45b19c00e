#pragma once
// Helpers for the tests of vorb::LogTargetDefault: a registered target on a
// file in a fresh folder, and direct writes of records.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"
#include "utils/logging/LogTargetDefault.h"
#include "utils/logging/LoggingCore.h"

namespace vorbtest {

constexpr int kLogLockId = 11;

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Points HOME at a fresh folder for the life of the object, so a test that
// makes the user's log folder or its markers starts from nothing even when
// tests share a process.
class ScopedHome {
 public:
  ScopedHome() : previous_(std::getenv("HOME")), home_(MakeTempDir("home")) {
    setenv("HOME", home_.c_str(), 1);
  }
  ~ScopedHome() { setenv("HOME", previous_.c_str(), 1); }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;
  const std::string& path() const { return home_; }
  std::string logs() const { return home_ + "/Library/Logs"; }

 private:
  std::string previous_;
  std::string home_;
};

// One record with a format and its arguments.
inline void WriteFormatted(vorb::LogTargetDefault& target, vorb::Log_Level level,
                           unsigned long long timeMs, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  target.writeLog(level, "s", "d", "sd", "c", "a", "b", format, &arguments, timeMs);
  va_end(arguments);
}

// A target with the identifier "T" on <fresh folder>/Mivra.log, registered
// with the logging core until the fixture ends. Its semaphore set is removed
// when the test process ends, whatever happens to the target.
class LogTargetFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = MakeTempDir("logs");
    path = folder + "/Mivra.log";
  }
  void TearDown() override {
    if (target && target->getRefCount() > 0)
      vorb::LoggingCore::getInstance()->unregisterTarget(target.get());
  }
  // Makes and registers the target; level is set before the file.
  bool Open(vorb::Log_Level level = vorb::INFO) {
    target = std::make_unique<vorb::LogTargetDefault>("T");
    target->setLogLevel(level);
    if (!target->setLogFile("Mivra.log", folder.c_str())) return false;
    RemoveSemaphoreSetAtExit(path, kLogLockId);
    return vorb::LoggingCore::getInstance()->registerTarget(target.get());
  }
  std::string Content() const { return ReadFile(path); }

  std::string folder;
  std::string path;
  std::unique_ptr<vorb::LogTargetDefault> target;
};

}  // namespace vorbtest
