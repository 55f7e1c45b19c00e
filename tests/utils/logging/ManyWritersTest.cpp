// Many processes and threads write one log file while it is segmented: every
// line must appear exactly once, whole, across the live file and its copies.
// The writers are real processes (log_writer) started together through a
// gate; the test itself pushes the live file to its size limit (sparse, under
// the file's lock) so that segmentations happen while they write.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <memory>
#include <regex>
#include <thread>
#include <tuple>

#include "tests/support/Subprocess.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/logging/LogTargetTestSupport.h"
#include "utils/locks/BinaryLock.h"
#include "utils/locks/ZVNLoggingFileOperationFlag.h"

namespace {

constexpr int kProcesses = 8;
constexpr int kThreads = 4;
constexpr int kLines = 150;
constexpr int kFiller = 120;
constexpr long long kLimit = 10485760;  // INFO

std::vector<std::string> LogFilesIn(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.rfind("Mivra", 0) == 0) files.push_back(folder + "/" + name);
    }
    closedir(dir);
  }
  return files;
}

size_t CopyCount(const std::string& folder) { return LogFilesIn(folder).size() - 1; }

// Grows the live file to the limit with a hole, holding the file's lock as
// every writer does, so the next check of any writer segments it.
void PushToLimit(const std::string& path) {
  vorb::BinaryLock lock;
  ASSERT_TRUE(lock.create(path, vorbtest::kLogLockId));
  ASSERT_TRUE(lock.wait());
  struct stat info;
  if (stat(path.c_str(), &info) == 0 && info.st_size < kLimit) truncate(path.c_str(), kLimit);
  lock.release();
  lock.finalize();
}

}  // namespace

// Takes a few seconds under the sanitizers: 8 processes, 4800 lines and
// several 10 MiB copies.
TEST(ManyWriters, EveryLineAppearsOnceAndWholeAcrossSegmentations) {
  std::string folder = vorbtest::MakeTempDir("writers");
  std::string path = folder + "/Mivra.log";
  vorbtest::WriteFile(folder + "/rnq.trace", "keeplogs");
  unsigned long long base = (static_cast<unsigned long long>(time(nullptr)) + 1000) * 1000;

  vorbtest::Gate gate;
  vorbtest::Subprocess::Options options;
  options.gateReadFd = gate.readFd();
  std::vector<std::unique_ptr<vorbtest::Subprocess>> writers;
  for (int p = 0; p < kProcesses; ++p) {
    writers.push_back(std::make_unique<vorbtest::Subprocess>(
        std::vector<std::string>{LOG_WRITER_PATH, folder, std::to_string(p),
                                 std::to_string(kThreads), std::to_string(kLines),
                                 std::to_string(kFiller), std::to_string(base)},
        options));
    ASSERT_TRUE(writers.back()->started());
  }
  for (auto& writer : writers) ASSERT_EQ(writer->ReadLine(), std::optional<std::string>("ready"));
  vorbtest::RemoveSemaphoreSetAtExit(path, vorbtest::kLogLockId);

  PushToLimit(path);
  gate.Release();
  std::atomic<bool> finished{false};
  std::thread pusher([&] {
    // Two more segmentations while the writers are busy, as long as they are.
    for (size_t copies = 1; copies <= 2 && !finished; ++copies) {
      if (!vorbtest::WaitFor([&] { return finished || CopyCount(folder) >= copies; })) return;
      if (!finished) PushToLimit(path);
    }
  });
  for (auto& writer : writers)
    EXPECT_EQ(writer->ReadLine(std::chrono::seconds(60)), std::optional<std::string>("done"));
  finished = true;
  pusher.join();
  for (auto& writer : writers) EXPECT_EQ(writer->Wait(), 0);

  static const std::regex whole(
      R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d:\d{3} \| \[INFO\] \| s \| d \| sd \| c \| a \| b \| \d+ \| )"
      R"(p(\d+) t(\d+) n(\d+) x{120}\|end)");
  std::map<std::tuple<int, int, int>, int> seen;
  std::vector<std::string> files = LogFilesIn(folder);
  EXPECT_GE(files.size(), 2u) << "the live file and at least one copy";
  for (const std::string& file : files) {
    std::string content = vorbtest::ReadFile(file);
    for (std::string piece : vorbtest::SplitLines(content)) {
      // The holes the test made precede whole lines.
      piece.erase(0, piece.find_first_not_of('\0'));
      if (piece.empty() || piece.find_first_not_of('\0') == std::string::npos) continue;
      std::smatch match;
      if (!std::regex_match(piece, match, whole)) {
        ADD_FAILURE() << file << ": torn or foreign line: " << piece.substr(0, 200);
        continue;
      }
      ++seen[{std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3])}];
    }
  }
  int missing = 0, repeated = 0;
  for (int p = 0; p < kProcesses; ++p)
    for (int t = 0; t < kThreads; ++t)
      for (int n = 0; n < kLines; ++n) {
        auto found = seen.find({p, t, n});
        if (found == seen.end()) {
          ++missing;
        } else if (found->second != 1) {
          ++repeated;
        }
      }
  EXPECT_EQ(missing, 0);
  EXPECT_EQ(repeated, 0);
  EXPECT_EQ(seen.size(), static_cast<size_t>(kProcesses * kThreads * kLines));
}

// The host-style log of 8 processes of one user, 4 threads each: the threads
// of a process commit their lines in groups, yet every line appears once and
// whole, carries the id of the thread that logged it, and the lines of each
// thread keep their order.
TEST(ManyWriters, HostLogLinesOfEveryThreadAppearOnceWholeAndInOrder) {
  constexpr int kHostLines = 300;
  std::string home = vorbtest::MakeTempDir("host-writers");
  std::string path = home + "/Library/Logs/Skyloft/SLF/Mivra.log";

  vorbtest::Gate gate;
  vorbtest::Subprocess::Options options;
  options.gateReadFd = gate.readFd();
  std::vector<std::unique_ptr<vorbtest::Subprocess>> writers;
  for (int p = 0; p < kProcesses; ++p) {
    writers.push_back(std::make_unique<vorbtest::Subprocess>(
        std::vector<std::string>{HOST_LOG_WRITER_PATH, home, std::to_string(p),
                                 std::to_string(kThreads), std::to_string(kHostLines),
                                 std::to_string(kFiller)},
        options));
    ASSERT_TRUE(writers.back()->started());
  }
  for (auto& writer : writers) ASSERT_EQ(writer->ReadLine(), std::optional<std::string>("ready"));
  vorbtest::RemoveSemaphoreSetAtExit(home, kZVNLoggingFileOperationId);
  vorbtest::RemoveSemaphoreSetAtExit(path, vorbtest::kLogLockId);
  gate.Release();
  for (auto& writer : writers)
    EXPECT_EQ(writer->ReadLine(std::chrono::seconds(60)), std::optional<std::string>("done"));
  for (auto& writer : writers) EXPECT_EQ(writer->Wait(), 0);

  static const std::regex whole(
      R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d:\d{3} \| \[INFO\] \|  \| RNQ \|  \| NMB \|  \|  \| (\d+) \| )"
      R"(p(\d+) t(\d+) n(\d+) tid(\d+) x{120}\|end)");
  std::map<std::pair<int, int>, int> next;
  int torn = 0, foreignThread = 0, outOfOrder = 0;
  for (const std::string& line : vorbtest::SplitLines(vorbtest::ReadFile(path))) {
    std::smatch match;
    if (!std::regex_match(line, match, whole)) {
      if (++torn <= 3) ADD_FAILURE() << "torn or foreign line: " << line.substr(0, 200);
      continue;
    }
    if (match[1] != match[5]) ++foreignThread;
    int& expected = next[{std::stoi(match[2]), std::stoi(match[3])}];
    if (std::stoi(match[4]) != expected) ++outOfOrder;
    expected = std::stoi(match[4]) + 1;
  }
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(foreignThread, 0) << "a line carries another thread's id";
  EXPECT_EQ(outOfOrder, 0) << "a thread's line is missing, repeated or out of order";
  EXPECT_EQ(next.size(), static_cast<size_t>(kProcesses * kThreads));
  for (const auto& written : next) EXPECT_EQ(written.second, kHostLines);
}
