// Segmentation and pruning of the file log target. Large files are made sparse
// with ftruncate; only the target's own copies are written out in full.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <regex>
#include <set>

#include "tests/support/TestEnv.h"
#include "tests/utils/logging/LogTargetTestSupport.h"
#include "utils/logging/LoggingSupport.h"

using vorbtest::LogTargetFixture;
using vorbtest::ReadFile;
using vorbtest::WriteFile;

namespace {

// 50 MiB for TRACE, 20 MiB for DEBUG and 10 MiB for the other levels. A file that has reached its
// limit exactly is segmented; one byte less is left alone.
constexpr long long kTraceLimit = 52428800;
constexpr long long kDebugLimit = 20971520;
constexpr long long kDefaultLimit = 10485760;

void MakeSparse(const std::string& path, long long size) {
  // Opened without O_TRUNC, so lines already in the file stay at its start and ftruncate adds a
  // hole that reads as zero bytes. A file longer than size would be cut.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, size), 0);
  close(fd);
}

// lstat looks at a link itself, not at its target. -1 stands for a missing file, so an empty file
// can be told from one that is gone.
long long SizeOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

ino_t InodeOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A sorted set without the two dot entries, so a test can compare the whole folder with an
// expected list. A folder that cannot be opened gives an empty set.
std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

// Returns bare names, to which the caller adds the folder. The live Mivra.log has no stamp and so
// does not match.
std::vector<std::string> CopiesIn(const std::string& folder) {
  static const std::regex copyName(R"(Mivra \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.log)");
  std::vector<std::string> copies;
  for (const std::string& name : Entries(folder))
    if (std::regex_match(name, copyName)) copies.push_back(name);
  return copies;
}

std::string LocalDate(int days) {
  std::string date;
  vorb::getOffSetDate(date, days);
  return date;
}

// Seconds ahead for which a test takes every copy name, far more than any
// such test needs even on a slow, loaded machine.
constexpr int kBlockedSeconds = 60;

// The copy names the target can choose within the next `seconds` seconds.
std::vector<std::string> UpcomingCopyNames(int seconds) {
  std::vector<std::string> names;
  time_t now = time(nullptr);
  // Both ends are included: 60 seconds give 61 names, one for each second from now on.
  for (int i = 0; i <= seconds; ++i) {
    time_t when = now + i;
    struct tm local;
    localtime_r(&when, &local);
    char text[64];
    strftime(text, sizeof text, "Mivra %Y-%m-%d %H-%M-%S.log", &local);
    names.push_back(text);
  }
  return names;
}

}  // namespace

TEST_F(LogTargetFixture, SizeLimitsDependOnTheLevelAndTheLimitItselfSegments) {
  struct Case {
    vorb::Log_Level level;
    long long limit;
  } cases[] = {{vorb::TRACE, kTraceLimit},   {vorb::DEBUG, kDebugLimit},
               {vorb::INFO, kDefaultLimit},  {vorb::WARN, kDefaultLimit},
               {vorb::ERROR, kDefaultLimit}, {vorb::FATAL, kDefaultLimit},
               {vorb::NONE, kDefaultLimit}};
  for (const Case& c : cases) {
    SCOPED_TRACE(vorb::LogTargetDefault::getLogLevelString(c.level));
    for (long long size : {c.limit - 1, c.limit}) {
      MakeSparse(path, size);
      ASSERT_TRUE(Open(c.level));
      std::vector<std::string> copies = CopiesIn(folder);
      if (size < c.limit) {
        EXPECT_TRUE(copies.empty()) << "one byte below the limit";
        EXPECT_EQ(SizeOf(path), size);
      } else {
        ASSERT_EQ(copies.size(), 1u) << "at the limit";
        EXPECT_EQ(SizeOf(folder + "/" + copies[0]), size);
        EXPECT_EQ(SizeOf(path), 0);
        unlink((folder + "/" + copies[0]).c_str());
      }
      vorb::LoggingCore::getInstance()->unregisterTarget(target.get());
      unlink(path.c_str());
    }
  }
}

TEST_F(LogTargetFixture, SegmentedFileIsCopiedEmptiedInPlaceAndWrittenNext) {
  ASSERT_TRUE(Open());
  target->writeLog(vorb::INFO, "", "", "", "", "", "", "before", nullptr, 0);
  std::string firstLine = ReadFile(path);
  ino_t inode = InodeOf(path);
  // The hole brings the file to 10 MiB with the first line still in front, so the copy can be
  // checked for both its size and its start.
  MakeSparse(path, kDefaultLimit);

  EXPECT_TRUE(target->SegmentLogFile(true));
  std::vector<std::string> copies = CopiesIn(folder);
  ASSERT_EQ(copies.size(), 1u);
  std::string copy = ReadFile(folder + "/" + copies[0]);
  EXPECT_EQ(copy.size(), static_cast<size_t>(kDefaultLimit));
  EXPECT_EQ(copy.substr(0, firstLine.size()), firstLine);
  EXPECT_EQ(InodeOf(path), inode) << "the live file keeps its identity, and so its lock";
  EXPECT_EQ(SizeOf(path), 0);

  target->writeLog(vorb::INFO, "", "", "", "", "", "", "after", nullptr, 0);
  auto lines = vorbtest::SplitLines(ReadFile(path));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("| after"), std::string::npos);
}

TEST_F(LogTargetFixture, LineTimesDriveTheCheckEvery900Seconds) {
  ASSERT_TRUE(Open());
  unsigned long long base = (static_cast<unsigned long long>(time(nullptr)) + 100000) * 1000;
  auto line = [&](const char* text, unsigned long long offsetSeconds) {
    target->writeLog(vorb::INFO, "", "", "", "", "", "", text, nullptr,
                     base + offsetSeconds * 1000);
  };
  line("zero", 0);
  line("one", 1);  // the check after a line 900 s past registration: small file, done at base
  MakeSparse(path, kDefaultLimit);
  line("899", 899);
  line("900", 900);  // the previous line is 899 s past the check
  EXPECT_TRUE(CopiesIn(folder).empty());
  line("1000", 1000);  // the previous line is 900 s past the check: segments first
  std::vector<std::string> copies = CopiesIn(folder);
  ASSERT_EQ(copies.size(), 1u);
  std::string copy = ReadFile(folder + "/" + copies[0]);
  for (const char* text : {"| zero\n", "| one\n", "| 899\n", "| 900\n"})
    EXPECT_NE(copy.find(text), std::string::npos) << text;
  auto live = vorbtest::SplitLines(ReadFile(path));
  ASSERT_EQ(live.size(), 1u);
  EXPECT_NE(live[0].find("| 1000"), std::string::npos);
}

// Records written together get the checks of single lines: the segmentation
// that falls due comes before the first of them, and each keeps its own
// level, token check and thread id.
TEST_F(LogTargetFixture, RecordsWrittenTogetherAreCheckedLikeSingleLines) {
  ASSERT_TRUE(Open());
  unsigned long long later = (static_cast<unsigned long long>(time(nullptr)) + 1000) * 1000;
  target->writeLog(vorb::INFO, "", "", "", "", "", "", "stamped later", nullptr, later);
  MakeSparse(path, kDefaultLimit);
  vorb::QueuedRecord records[3];
  records[0] = {vorb::INFO, "s", "d", "sd", "c", "a", "b", "first", "101"};
  records[1] = {vorb::DEBUG, "s", "d", "sd", "c", "a", "b", "below the level", "102"};
  records[2] = {vorb::ERROR, "s", "d", "sd", "c", "a", "b", "token eyJhbGc.eyJzdWI", "103"};
  target->writeRecords(records, 3);

  std::vector<std::string> copies = CopiesIn(folder);
  ASSERT_EQ(copies.size(), 1u) << "the line stamped 1000 s later makes the check due";
  EXPECT_NE(ReadFile(folder + "/" + copies[0]).find("| stamped later\n"), std::string::npos);
  auto live = vorbtest::SplitLines(ReadFile(path));
  ASSERT_EQ(live.size(), 2u);
  EXPECT_NE(live[0].find(" | [INFO] | s | d | sd | c | a | b | 101 | first"), std::string::npos)
      << live[0];
  EXPECT_NE(
      live[1].find(
          " | [WARN] | s | d | sd | c | a | b | 103 | Found access/device token. Log skipped."),
      std::string::npos)
      << live[1];
}

TEST_F(LogTargetFixture, FailedCopyLeavesTheLiveFileAsItWas) {
  // The copy runs into the file size limit of the process (RLIMIT_FSIZE), in a
  // child so that the limit goes with it.
  int status = vorbtest::RunInChild([&]() -> int {
    if (!Open()) return 10;
    target->writeLog(vorb::INFO, "", "", "", "", "", "", "kept", nullptr, 0);
    MakeSparse(path, kDefaultLimit);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with an
    // error that the copy code has to handle.
    signal(SIGXFSZ, SIG_IGN);
    // 1 MiB, far below the 10 MiB to be copied. The limit also applies to ftruncate, so the sparse
    // file has to be made before it is set.
    rlimit limit{1 << 20, 1 << 20};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 11;
    target->SegmentLogFile(true);
    return 0;
  });
  // Semaphore sets outlive the process that made them. Registered before the assertion so that the
  // set is removed even when the child failed.
  vorbtest::RemoveSemaphoreSetAtExit(path, vorbtest::kLogLockId);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(SizeOf(path), kDefaultLimit);
  EXPECT_NE(ReadFile(path).find("| kept\n"), std::string::npos);
  EXPECT_TRUE(CopiesIn(folder).empty()) << "an incomplete copy is not left behind";
}

TEST_F(LogTargetFixture, CopyOfTheSameSecondIsNeverOverwritten) {
  ASSERT_TRUE(Open());
  std::vector<std::string> blockers = UpcomingCopyNames(kBlockedSeconds);
  for (const std::string& name : blockers) WriteFile(folder + "/" + name, "earlier copy");
  MakeSparse(path, kDefaultLimit);
  // Keeps pruning away from the blockers, so a missing or changed one can come from the copying
  // alone.
  WriteFile(folder + "/rnq.trace", "keeplogs");

  // With the names for the coming minute taken, the call gives up and reports false instead of
  // overwriting, and the live file keeps its size.
  EXPECT_FALSE(target->SegmentLogFile(true)) << "postponed to the next check";
  EXPECT_EQ(SizeOf(path), kDefaultLimit);
  for (const std::string& name : blockers) {
    EXPECT_EQ(ReadFile(folder + "/" + name), "earlier copy");
    unlink((folder + "/" + name).c_str());
  }
  EXPECT_TRUE(target->SegmentLogFile(true));
  EXPECT_EQ(SizeOf(path), 0);
  EXPECT_EQ(CopiesIn(folder).size(), 1u);
}

TEST_F(LogTargetFixture, KeepLogsMarkerMustHoldExactlyKeeplogs) {
  struct Case {
    std::string content;
    bool keeps;
  } cases[] = {{"keeplogs", true},    {std::string("keeplogs\0", 9), true},
               {"keeplogs\n", false}, {"keeplogsX", false},
               {"keep", false},       {"", false}};
  ASSERT_TRUE(Open());
  std::string old = folder + "/Mivra 2000-01-01 00-00-00.log";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.content));
    WriteFile(old, "old copy");
    WriteFile(folder + "/rnq.trace", c.content);
    MakeSparse(path, kDefaultLimit);
    ASSERT_TRUE(target->SegmentLogFile(true));
    EXPECT_EQ(vorbtest::ModeOf(old) != 0, c.keeps);
    for (const std::string& copy : CopiesIn(folder)) unlink((folder + "/" + copy).c_str());
  }
  unlink((folder + "/rnq.trace").c_str());
  WriteFile(old, "old copy");
  MakeSparse(path, kDefaultLimit);
  ASSERT_TRUE(target->SegmentLogFile(true));
  EXPECT_EQ(vorbtest::ModeOf(old), 0u) << "no marker: pruned";
}

TEST_F(LogTargetFixture, PipeAsTheKeepLogsMarkerIsNoMarkerAndHoldsNothingUp) {
  ASSERT_TRUE(Open());
  std::string old = folder + "/Mivra 2000-01-01 00-00-00.log";
  WriteFile(old, "old copy");
  ASSERT_EQ(mkfifo((folder + "/rnq.trace").c_str(), 0666), 0);
  MakeSparse(path, kDefaultLimit);
  // Opening a pipe for reading can block until something opens it for writing. The child process
  // and its time limit of 5 seconds keep such a wait from hanging the whole test run.
  int status = vorbtest::RunInChild([&] { return target->SegmentLogFile(true) ? 0 : 1; },
                                    std::chrono::seconds(5));
  EXPECT_EQ(status, 0) << "-1: the check waited for a writer of the pipe";
  EXPECT_EQ(SizeOf(path), 0);
  EXPECT_EQ(vorbtest::ModeOf(old), 0u) << "pruned: a pipe holds no \"keeplogs\"";
}

TEST_F(LogTargetFixture, PruningKeepsTheLiveFileAndTheTwoNewestCopies) {
  ASSERT_TRUE(Open());
  std::string today = LocalDate(0);
  std::string yesterday = LocalDate(-1);
  std::string older = LocalDate(-2);
  const std::vector<std::string> made = {"Mivra " + today + " 01-00-00.log",
                                         "Mivra " + today + " 02-00-00.log",
                                         "Mivra " + today + " 03-00-00.log",
                                         "Mivra " + today + " 04-00-00.log",
                                         "Mivra " + yesterday + " 23-00-00.log",
                                         "Mivra " + older + " 23-59-59.log",
                                         "Mivra.old",
                                         "Other.log",
                                         "Other " + older + " 01-00-00.log"};
  for (const std::string& name : made) WriteFile(folder + "/" + name, "x");
  EXPECT_EQ(target->removeLogFilesExceptLastN(2), 0);
  if (LocalDate(0) != today) GTEST_SKIP() << "the day changed during the test";
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"Mivra.log", "Mivra " + today + " 03-00-00.log",
                                                    "Mivra " + today + " 04-00-00.log", "Other.log",
                                                    "Other " + older + " 01-00-00.log"}));
}

TEST_F(LogTargetFixture, PruningDeletesOldCopiesEvenWithFewCandidates) {
  ASSERT_TRUE(Open());
  std::string yesterday = LocalDate(-1);
  std::string older = LocalDate(-2);
  WriteFile(folder + "/Mivra " + yesterday + " 10-00-00.log", "x");
  WriteFile(folder + "/Mivra " + older + " 10-00-00.log", "x");
  EXPECT_EQ(target->removeLogFilesExceptLastN(0), 0);
  EXPECT_EQ(Entries(folder).size(), 3u) << "n = 0 deletes nothing";
  // Two copies would be within the count, but 2 also covers just today and yesterday, so the one
  // dated two days back goes.
  EXPECT_EQ(target->removeLogFilesExceptLastN(2), 0);
  if (LocalDate(-1) != yesterday) GTEST_SKIP() << "the day changed during the test";
  EXPECT_EQ(Entries(folder),
            (std::set<std::string>{"Mivra.log", "Mivra " + yesterday + " 10-00-00.log"}));
}

TEST_F(LogTargetFixture, PruningNeverFollowsSymbolicLinks) {
  ASSERT_TRUE(Open());
  std::string outside = vorbtest::MakeTempDir("outside");
  // This name would be deleted if the walk went through Mivra-dir into the outside folder.
  WriteFile(outside + "/Mivra.old", "outside file");
  WriteFile(outside + "/victim", "victim");
  ASSERT_EQ(symlink((outside + "/victim").c_str(), (folder + "/Mivra-link").c_str()), 0);
  ASSERT_EQ(symlink(outside.c_str(), (folder + "/Mivra-dir").c_str()), 0);
  EXPECT_EQ(target->removeLogFilesExceptLastN(2), 0);
  EXPECT_EQ(Entries(folder), (std::set<std::string>{"Mivra.log"})) << "the links themselves go";
  EXPECT_EQ(ReadFile(outside + "/victim"), "victim");
  EXPECT_EQ(ReadFile(outside + "/Mivra.old"), "outside file");
}

TEST_F(LogTargetFixture, PruningWalksSubfoldersByRelativePath) {
  ASSERT_TRUE(Open());
  ASSERT_EQ(mkdir((folder + "/Mivra.d").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);
  WriteFile(folder + "/Mivra.d/inner", "x");
  WriteFile(folder + "/sub/Mivra.old", "x");
  EXPECT_EQ(target->removeLogFilesExceptLastN(2), 0);
  // "Mivra.d/inner" begins with the base name and goes; the folder itself is
  // met first, while it is not yet empty, and stays. "sub/..." is kept.
  EXPECT_EQ(Entries(folder + "/Mivra.d"), std::set<std::string>{});
  EXPECT_EQ(Entries(folder + "/sub"), (std::set<std::string>{"Mivra.old"}));
}

TEST_F(LogTargetFixture, RemovingBeforeNDaysKeepsEverythingDatedWithinThem) {
  ASSERT_TRUE(Open());
  std::string today = LocalDate(0);
  std::string yesterday = LocalDate(-1);
  std::string older = LocalDate(-2);
  for (const std::string& name :
       {"Mivra " + today + " 01-00-00.log", "Mivra " + today + " 02-00-00.log",
        "Mivra " + today + " 03-00-00.log", "Mivra " + yesterday + " 01-00-00.log",
        "Mivra " + older + " 01-00-00.log", std::string("Mivra.old"), std::string("Other.log")})
    WriteFile(folder + "/" + name, "x");
  EXPECT_EQ(target->removeLogFilesBeforeNDays(0), 0);
  EXPECT_EQ(Entries(folder).size(), 8u);
  EXPECT_EQ(target->removeLogFilesBeforeNDays(2), 0);
  if (LocalDate(0) != today) GTEST_SKIP() << "the day changed during the test";
  EXPECT_EQ(
      Entries(folder),
      (std::set<std::string>{"Mivra.log", "Mivra " + today + " 01-00-00.log",
                             "Mivra " + today + " 02-00-00.log", "Mivra " + today + " 03-00-00.log",
                             "Mivra " + yesterday + " 01-00-00.log", "Other.log"}));
}

TEST_F(LogTargetFixture, RenamedFileKeepsReceivingLinesThroughTheOpenStream) {
  ASSERT_TRUE(Open());
  target->writeLog(vorb::INFO, "", "", "", "", "", "", "before", nullptr, 0);
  ASSERT_TRUE(target->renameLogFile());
  std::string renamed = target->getRenamedFilePath();
  std::vector<std::string> copies = CopiesIn(folder);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(renamed, folder + "/" + copies[0]);
  EXPECT_EQ(SizeOf(path), -1);
  // The open stream belongs to the file and not to its path, so the line still lands in the
  // renamed file, next to the first.
  target->writeLog(vorb::INFO, "", "", "", "", "", "", "after", nullptr, 0);
  EXPECT_EQ(vorbtest::SplitLines(ReadFile(renamed)).size(), 2u);
}

TEST_F(LogTargetFixture, RenameRefusesToReplaceAFile) {
  ASSERT_TRUE(Open());
  std::vector<std::string> blockers = UpcomingCopyNames(kBlockedSeconds);
  for (const std::string& name : blockers) WriteFile(folder + "/" + name, "earlier");
  // A plain rename would silently replace a file of that name, so the taken name has to be noticed
  // first.
  EXPECT_FALSE(target->renameLogFile());
  EXPECT_EQ(target->getRenamedFilePath(), "");
  EXPECT_GE(SizeOf(path), 0);
  for (const std::string& name : blockers) EXPECT_EQ(ReadFile(folder + "/" + name), "earlier");
}
