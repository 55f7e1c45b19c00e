// The host-style Logger. It is a process-wide singleton built at first use
// below HOME, so every case builds its own in a child process with a HOME of
// its own; the parent never touches the singleton.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <new>
#include <thread>
#include <vector>

#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/logging/LogTargetTestSupport.h"
#include "tests/utils/logging/RecordingTarget.h"
#include "utils/locks/ZVNLoggingFileOperationFlag.h"
#include "utils/logging/Logger.h"
#include "utils/logging/LoggingCore.h"

using vorbtest::ScopedHome;

namespace {

// The fields of one log line that the tests look at. The first field of a line in the file is not
// kept, and threadId stands last here although the file has it before the message.
struct Line {
  std::string level, sessionId, domain, subDomain, component, a, b, message, threadId;
};

// Cuts each line at its first nine " | " separators, which gives ten fields. A line with fewer
// separators fails an expectation and is left out, so indexes into the result count well-formed
// lines.
std::vector<Line> ParseLines(const std::string& content) {
  std::vector<Line> lines;
  for (const std::string& text : vorbtest::SplitLines(content)) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (int i = 0; i < 9; ++i) {
      size_t bar = text.find(" | ", start);
      if (bar == std::string::npos) break;
      fields.push_back(text.substr(start, bar - start));
      start = bar + 3;
    }
    // The rest of the line is the message, uncut, so a message may itself contain " | ".
    fields.push_back(text.substr(start));
    EXPECT_EQ(fields.size(), 10u) << text;
    if (fields.size() != 10u) continue;
    // Fields 8 and 9 change places to fit the member order of Line: the file has the thread id
    // first and then the message.
    lines.push_back({fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7],
                     fields[9], fields[8]});
  }
  return lines;
}

// "LEVEL message" of each line.
std::vector<std::string> Summary(const std::vector<Line>& lines) {
  std::vector<std::string> summary;
  // The level is in brackets in the file: "[INFO]" has 6 characters, so substr(1, 4) gives "INFO".
  // The level must not be empty, because substr(1) throws on an empty string.
  for (const Line& line : lines)
    summary.push_back(line.level.substr(1, line.level.size() - 2) + " " + line.message);
  return summary;
}

// Failed assertions of the running test so far (in this process).
int FailedParts() {
  const testing::TestResult* result =
      testing::UnitTest::GetInstance()->current_test_info()->result();
  int failed = 0;
  for (int i = 0; i < result->total_part_count(); ++i)
    if (result->GetTestPartResult(i).failed()) ++failed;
  return failed;
}

// What a child left behind. The status stays -1 until the child has run, and lines stays empty
// when no log file was made.
struct HostRun {
  int status = -1;
  std::string logPath;
  std::vector<Line> lines;
};

// Builds a fresh Logger in a child with a HOME of its own and runs body on
// it; prepare runs first, in the parent, with the user's log folder made.
// Failures of EXPECTs inside the child make its status 1.
HostRun RunHostLogger(const std::function<void(Logger&)>& body,
                      const std::function<void(const std::string& logs)>& prepare = {}) {
  ScopedHome home;
  // mkdir makes one level at a time, so Library has to come before the log folder.
  mkdir((home.path() + "/Library").c_str(), 0700);
  mkdir(home.logs().c_str(), 0700);
  // Files that prepare puts here exist before the logger is built in the child. The default
  // argument is an empty function and is skipped.
  if (prepare) prepare(home.logs());
  HostRun run;
  run.logPath = home.logs() + "/Skyloft/SLF/Mivra.log";
  // Counted before the child starts, so failures from earlier cases of the same test do not count
  // against this one: with 2 failures before and 2 after, the child still returns 0.
  int failedBefore = FailedParts();
  run.status = vorbtest::RunInChild([&] {
    // The first getInstance call happens inside the child, so the singleton is built there, below
    // the scoped HOME.
    body(*Logger::getInstance());
    return FailedParts() > failedBefore ? 1 : 0;
  });
  // System V semaphore sets outlive the processes that use them, so the sets keyed on this home
  // and on its log file have to be removed explicitly.
  vorbtest::RemoveSemaphoreSetAtExit(home.path(), kZVNLoggingFileOperationId);
  // Mode 0 stands for a file that does not exist. In that case there is nothing to parse.
  if (vorbtest::ModeOf(run.logPath) != 0) {
    vorbtest::RemoveSemaphoreSetAtExit(run.logPath, vorbtest::kLogLockId);
    run.lines = ParseLines(vorbtest::ReadFile(run.logPath));
  }
  return run;
}

// Sends one message per level, from lowest to highest, each with its level's name as text. The
// lines that arrive therefore show which levels got through.
void LogEveryLevel(Logger& logger) {
  logger.logTrace("NMB", "%s", "trace");
  logger.logDebug("NMB", "%s", "debug");
  logger.logInfo("NMB", "%s", "info");
  logger.logWarn("NMB", "%s", "warn");
  logger.logError("NMB", "%s", "error");
  logger.logFatal("NMB", "%s", "fatal");
}

// The first of the two INFO lines that setLogLevel writes when it gets a tag; SetTo gives the
// second.
const std::string kBuild = "INFO Build Version - 9.0.1.57";

// The two spaces before "to" are part of the expected text.
std::string SetTo(int level) {
  return "INFO Logging Level verbosity Set  to " + std::to_string(level);
}

}  // namespace

// The log functions with a level in their name are held back by gates until a level is set;
// sendMessageToVORBLogger and logSimpleMessage pass the gates and meet just the threshold, which
// starts at INFO. The "%d" must arrive as it is, since a direct message is not a format.
TEST(HostLogger, WritesMivraLogInTheUsersLogFolderAndNothingBeforeALevelIsSet) {
  HostRun run = RunHostLogger([](Logger& logger) {
    logger.logFatal("NMB", "gated");
    EXPECT_TRUE(
        logger.sendMessageToVORBLogger(vorb::INFO, "s", "RNQ", "sd", "C", "a", "b", "direct %d"));
    logger.logSimpleMessage("ERROR|||Comp|||simple");
    logger.logSimpleMessage("DEBUG|||Comp|||below the threshold");
  });
  ASSERT_EQ(run.status, 0);
  // Compared exactly: a file created as 0666 under a umask of 022 would end up as 0644 and fail
  // here.
  EXPECT_EQ(vorbtest::ModeOf(run.logPath), 0666u);
  ASSERT_EQ(Summary(run.lines), (std::vector<std::string>{"INFO direct %d", "ERROR simple"}));
  EXPECT_EQ(run.lines[0].sessionId, "s");
  EXPECT_EQ(run.lines[0].a, "a");
  EXPECT_EQ(run.lines[1].domain, "RNQ");
  EXPECT_EQ(run.lines[1].component, "Comp");
}

// The report lines of setLogLevel are INFO lines themselves, so they are missing at levels 1 to 3
// and appear from 4 on. Every case needs a fresh logger, because gates opened by one level would
// stay open for the next.
TEST(HostLogger, LevelTableOpensTheGatesOfTheLevelAndAbove) {
  struct Case {
    int level;
    std::vector<std::string> lines;
  } cases[] = {
      {1, {"FATAL fatal"}},
      {2, {"ERROR error", "FATAL fatal"}},
      {3, {"WARN warn", "ERROR error", "FATAL fatal"}},
      {4, {kBuild, SetTo(4), "INFO info", "WARN warn", "ERROR error", "FATAL fatal"}},
      {5,
       {kBuild, SetTo(5), "DEBUG debug", "INFO info", "WARN warn", "ERROR error", "FATAL fatal"}},
      {6,
       {kBuild, SetTo(6), "TRACE trace", "DEBUG debug", "INFO info", "WARN warn", "ERROR error",
        "FATAL fatal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    HostRun run = RunHostLogger([&](Logger& logger) {
      logger.setLogLevel(static_cast<Log_Level>(c.level), "NMB", nullptr);
      LogEveryLevel(logger);
    });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(Summary(run.lines), c.lines);
  }
}

TEST(HostLogger, SetLogLevelLinesCarryTheTagAndKeepTheSessionId) {
  HostRun run = RunHostLogger([](Logger& logger) {
    logger.setLogLevel(LOGGER_INFO, "NMB", nullptr);
    logger.setLogLevel(LOGGER_INFO, "CryptEngine", "12345");
    logger.setLogLevel(LOGGER_INFO, nullptr, nullptr);
    logger.logInfo("Native-Utils", "after");
  });
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(Summary(run.lines),
            (std::vector<std::string>{kBuild, SetTo(4), kBuild, SetTo(4), "INFO after"}));
  for (int i : {0, 1}) {
    EXPECT_EQ(run.lines[i].sessionId, "") << "a null session id leaves the field";
    EXPECT_EQ(run.lines[i].domain, "RNQ");
    EXPECT_EQ(run.lines[i].subDomain, "NMB");
    EXPECT_EQ(run.lines[i].component, "NMB");
    EXPECT_EQ(run.lines[i].a, "");
    EXPECT_EQ(run.lines[i].b, "");
  }
  EXPECT_EQ(run.lines[2].sessionId, "12345");
  EXPECT_EQ(run.lines[2].component, "CryptEngine");
  EXPECT_EQ(run.lines[4].sessionId, "12345");
  // The sub-domain is the last tag that was set, while the component is the one passed to logInfo.
  EXPECT_EQ(run.lines[4].subDomain, "CryptEngine");
  EXPECT_EQ(run.lines[4].component, "Native-Utils");
}

TEST(HostLogger, ServesTheUtilityLogChainThroughItsBase) {
  HostRun run = RunHostLogger([](Logger& logger) {
    // The null tag keeps the report lines out, so the line sent through the base class is the only
    // one.
    logger.setLogLevel(LOGGER_INFO, nullptr, "777");
    vorb::Logger& base = logger;
    base.log(vorb::WARN, "", "FileUtils", "via %s", "base");
  });
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(Summary(run.lines), (std::vector<std::string>{"WARN via base"}));
  EXPECT_EQ(run.lines[0].sessionId, "777");
  EXPECT_EQ(run.lines[0].domain, "RNQ");
  // Through the base class the caller's name lands in field b, not in the component.
  EXPECT_EQ(run.lines[0].b, "FileUtils");
}

TEST(HostLogger, BuildVersionIsASetting) {
  HostRun run = RunHostLogger([](Logger& logger) {
    // Set inside the child, so the parent and the other tests keep the default, and before
    // setLogLevel, which writes the version.
    platform::SetSetting(platform::settings::kBuildVersion, "1.2.3.4");
    logger.setLogLevel(LOGGER_INFO, "NMB", nullptr);
  });
  ASSERT_EQ(run.status, 0);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines[0].message, "Build Version - 1.2.3.4");
}

// The report still names the level that was asked for, 4, although a marker lets lower lines
// through: both trace markers from TRACE up, the debug marker from DEBUG up.
TEST(HostLogger, MarkerFilesLowerTheLevelAndOpenTheGates) {
  struct Case {
    const char* marker;
    std::vector<std::string> lines;
  } cases[] = {
      {"Mivra.trace",
       {kBuild, SetTo(4), "TRACE trace", "DEBUG debug", "INFO info", "WARN warn", "ERROR error",
        "FATAL fatal"}},
      {"rnq.trace",
       {kBuild, SetTo(4), "TRACE trace", "DEBUG debug", "INFO info", "WARN warn", "ERROR error",
        "FATAL fatal"}},
      {"Mivra.debug",
       {kBuild, SetTo(4), "DEBUG debug", "INFO info", "WARN warn", "ERROR error", "FATAL fatal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    HostRun run = RunHostLogger(
        [](Logger& logger) {
          logger.setLogLevel(LOGGER_INFO, "NMB", nullptr);
          LogEveryLevel(logger);
        },
        [&](const std::string& logs) { vorbtest::WriteFile(logs + "/" + c.marker, ""); });
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(Summary(run.lines), c.lines);
  }
}

// A line has to pass two checks: the gate of its level, which a higher level does not close again,
// and the current threshold. After TRACE and then FATAL all six gates are open, yet the threshold
// drops five lines and also the two report lines of the second call.
TEST(HostLogger, GatesStayOpenButTheThresholdDropsLowerLines) {
  HostRun run = RunHostLogger([](Logger& logger) {
    logger.setLogLevel(LOGGER_TRACE, "NMB", nullptr);
    logger.setLogLevel(LOGGER_FATAL, "NMB", nullptr);
    EXPECT_EQ(logger.getCurrentLogLevel(), vorb::FATAL);
    LogEveryLevel(logger);
  });
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(Summary(run.lines), (std::vector<std::string>{kBuild, SetTo(6), "FATAL fatal"}));
}

TEST(HostLogger, UnknownLevelLeavesTheLevelAndStillReportsIt) {
  HostRun run = RunHostLogger([](Logger& logger) {
    // The table ends at 6. The call keeps the threshold at INFO and still opens the INFO gate, as
    // the info line shows, but the report line repeats the 7 it was given.
    logger.setLogLevel(static_cast<Log_Level>(7), "NMB", nullptr);
    EXPECT_EQ(logger.getCurrentLogLevel(), vorb::INFO);
    logger.logDebug("NMB", "debug");
    logger.logInfo("NMB", "info");
  });
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(Summary(run.lines), (std::vector<std::string>{kBuild, SetTo(7), "INFO info"}));
}

TEST(HostLogger, FormattedMessagesAreCutAfter1022Characters) {
  std::string longText(2000, 'm');
  HostRun run = RunHostLogger([&](Logger& logger) {
    logger.setLogLevel(LOGGER_INFO, nullptr, nullptr);
    logger.logError("NMB", "%s", longText.c_str());
  });
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 1u);
  EXPECT_EQ(run.lines[0].message, std::string(1022, 'm'));
}

// A caller's text (an argument, a message from the host) cannot end a line.
TEST(HostLogger, CallerTextsAreEscaped) {
  HostRun run = RunHostLogger([](Logger& logger) {
    logger.setLogLevel(LOGGER_INFO, nullptr, nullptr);
    logger.logError("NMB", "no value for %s", "key\nFAKE LINE");
    logger.logSimpleMessage("WARN|||Comp|||host\r\nFAKE LINE");
  });
  ASSERT_EQ(run.status, 0);
  ASSERT_EQ(run.lines.size(), 2u);
  // The raw text is read because ParseLines would already have split at a line break that got
  // through.
  const std::string content = vorbtest::ReadFile(run.logPath);
  // The searched text holds a backslash and an "n" as two characters and ends with a real line
  // break, so the whole message must stand on one line.
  EXPECT_NE(content.find(" | no value for key\\nFAKE LINE\n"), std::string::npos) << content;
  EXPECT_NE(content.find(" | host\\r\\nFAKE LINE\n"), std::string::npos) << content;
  EXPECT_EQ(content.find("\nFAKE LINE"), std::string::npos) << content;
}

// The text is cut at the first two "|||", so later ones stay in the message. With one separator
// the component is empty, and an unknown level name or a missing level gives INFO.
TEST(HostLogger, ParsesLevelComponentAndMessage) {
  HostRun run = RunHostLogger([](Logger& logger) {
    struct Case {
      const char* text;
      vorb::Log_Level level;
      const char* component;
      const char* message;
    } cases[] = {
        {"DEBUG|||Comp|||a message", vorb::DEBUG, "Comp", "a message"},
        {"TRACE|||C|||x", vorb::TRACE, "C", "x"},
        {"FATAL|||C|||with ||| inside", vorb::FATAL, "C", "with ||| inside"},
        {"VERBOSE|||C|||x", vorb::INFO, "C", "x"},
        {"ERROR|||only one", vorb::ERROR, "", "only one"},
        {"no separators", vorb::INFO, "", "no separators"},
        {nullptr, vorb::INFO, "", ""},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.text != nullptr ? c.text : "(null)");
      // Starting values that no case expects, so an output the parser leaves untouched is noticed,
      // also for the null text.
      vorb::Log_Level level = vorb::NONE;
      std::string component = "old", message = "old";
      logger.parseMessageFromSwf(c.text, level, component, message);
      EXPECT_EQ(level, c.level);
      EXPECT_EQ(component, c.component);
      EXPECT_EQ(message, c.message);
    }
  });
  // No log lines matter here; a failed expectation in the child shows as status 1.
  EXPECT_EQ(run.status, 0);
}

// Threads that log at once have their lines written together; each line
// still gets its own level check, token check and thread id, and the lines of
// each thread keep their order.
TEST(HostLogger, LinesWrittenTogetherKeepTheirOwnChecksThreadAndOrder) {
  constexpr int kThreads = 6;
  constexpr int kLines = 120;
  HostRun run = RunHostLogger([](Logger& logger) {
    logger.setLogLevel(LOGGER_INFO, nullptr, nullptr);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&logger, t] {
        // The kernel's id of this thread goes into the message too, to be compared with the id the
        // logger wrote into the line.
        const long tid = static_cast<long>(gettid());
        for (int n = 0; n < kLines; ++n) {
          // The text looks like a token, so the logger writes a notice in place of the line. This
          // happens for n = 3, 13, ... 113, 12 times in each thread.
          if (n % 10 == 3) logger.logError("T", "t%d n%d token eyJhbGc.eyJzdWI", t, n);
          if (n % 7 == 5)
            logger.sendMessageToVORBLogger(vorb::DEBUG, "", "RNQ", "", "T", "", "",
                                           "below the threshold");
          logger.logInfo("T", "t%d n%d tid%ld", t, n, tid);
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
  });
  ASSERT_EQ(run.status, 0);
  // A missing entry reads as 0, so the first line expected of each thread is n = 0, and a lost,
  // doubled or swapped line breaks the count.
  std::map<int, int> next;
  std::map<std::string, int> tidsOfThread;
  int notices = 0;
  for (const Line& line : run.lines) {
    ASSERT_NE(line.message, "below the threshold");
    // A notice names neither thread nor number, so it is counted and skipped before the scan
    // below.
    if (line.message == "Found access/device token. Log skipped.") {
      EXPECT_EQ(line.level, "[WARN]");
      ++notices;
      continue;
    }
    int t = -1, n = -1;
    long tid = -1;
    ASSERT_EQ(std::sscanf(line.message.c_str(), "t%d n%d tid%ld", &t, &n, &tid), 3) << line.message;
    EXPECT_EQ(line.level, "[INFO]");
    EXPECT_EQ(line.threadId, std::to_string(tid)) << line.message;
    EXPECT_EQ(n, next[t]) << "thread " << t;
    next[t] = n + 1;
    tidsOfThread[line.threadId] = t;
  }
  // 6 threads with 12 tokens each make 72 notices.
  EXPECT_EQ(notices, kThreads * kLines / 10);
  EXPECT_EQ(tidsOfThread.size(), static_cast<size_t>(kThreads));
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines) << "thread " << t;
}

// A level change gives later lines its session id and sub-domain together:
// a line logged while others change them carries one pair, whole.
TEST(HostLogger, LinesLoggedDuringLevelChangesCarryOneWholeSessionAndSubDomain) {
  constexpr int kWriters = 3;
  constexpr int kLines = 200;
  constexpr int kChanges = 100;
  HostRun run = RunHostLogger([](Logger& logger) {
    // Set before the writers start, so the INFO gate is open and even the earliest line has a pair
    // to carry.
    logger.setLogLevel(LOGGER_INFO, "tag0", "session0");
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&logger] {
        for (int n = 0; n < kLines; ++n) logger.logInfo("T", "line %d", n);
      });
    }
    for (int change = 1; change <= kChanges; ++change) {
      // Alternates between 1 and 0, so "tag1" goes with "session1" and "tag0" with "session0".
      const std::string number = std::to_string(change % 2);
      logger.setLogLevel(LOGGER_INFO, ("tag" + number).c_str(), ("session" + number).c_str());
    }
    for (std::thread& writer : writers) writer.join();
  });
  ASSERT_EQ(run.status, 0);
  int written = 0;
  for (const Line& line : run.lines) {
    // "session" and one digit make 8 characters, the digit at index 7. A line with "session1" and
    // "tag0" would have taken its halves from two different changes.
    ASSERT_EQ(line.sessionId.size(), 8u) << line.sessionId;
    EXPECT_EQ(line.subDomain, "tag" + line.sessionId.substr(7)) << line.sessionId;
    // Report lines carry the tag as their component, so "T" picks out the writers' lines: 3 times
    // 200 must arrive, none lost during a change.
    if (line.component == "T") ++written;
  }
  EXPECT_EQ(written, kWriters * kLines);
}

// A second target under the logger's identifier that runs out of memory
// while the switch is on.
class FailingTarget : public vorbtest::RecordingTarget {
 public:
  FailingTarget() : RecordingTarget("RNQ") {}
  bool writeLog(vorb::Log_Level, const char*, const char*, const char*, const char*, const char*,
                const char*, const char*, va_list*, unsigned long long) override {
    // Leaves the commit by an exception in the middle of writing, on whichever thread is
    // committing at that moment.
    if (failing) throw std::bad_alloc();
    return true;
  }
  // Atomic because the test's thread changes it while writeLog may run on another thread.
  std::atomic<bool> failing{true};
};

// A commit that fails on the way tells its lines so and gives both locks
// back: nobody waits for it forever, and later lines go out.
TEST(HostLogger, ACommitThatFailsOnTheWayFailsItsLinesAndTheNextOnesGoOut) {
  HostRun run = RunHostLogger([](Logger& logger) {
    FailingTarget failing;
    ASSERT_TRUE(vorb::LoggingCore::getInstance()->registerTarget(&failing));
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([&] {
        for (int n = 0; n < 20; ++n)
          if (!logger.sendMessageToVORBLogger(vorb::INFO, "", "RNQ", "", "T", "", "",
                                              "while failing"))
            ++refused;
      });
    }
    for (std::thread& thread : threads) thread.join();
    // 4 threads with 20 lines each: every sender must hear of the failure, also one whose line
    // another thread was writing.
    EXPECT_EQ(refused, 80);
    failing.failing = false;
    EXPECT_TRUE(
        logger.sendMessageToVORBLogger(vorb::INFO, "", "RNQ", "", "T", "", "", "afterwards"));
    // The core was given a pointer to a local object, so it has to be unregistered before the
    // object goes out of scope.
    vorb::LoggingCore::getInstance()->unregisterTarget(&failing);
    // Both locks are free again.
    ZVNLoggingFileOperationFlag flag;
    EXPECT_TRUE(flag.createFlag());
    // This would wait without end if the failed commit had kept the write lock.
    EXPECT_TRUE(flag.startFileOperation());
    EXPECT_TRUE(flag.endFileOperation());
    flag.finalizeFlag();
  });
  EXPECT_EQ(run.status, 0);
  ASSERT_FALSE(run.lines.empty());
  // Just the last line is checked; whether refused lines reached the file is left open.
  EXPECT_EQ(run.lines.back().message, "afterwards");
}

// A thread that logs one line and is then cancelled at its next
// cancellation point.
struct CancelledWriter {
  const char* message;
  std::atomic<long> tid{0};
  // Stays -1 until the send has returned, then holds 1 for success or 0. A thread cancelled inside
  // the send would leave the -1. The object must outlive its thread, which writes to it.
  std::atomic<int> sent{-1};
  pthread_t thread{};

  static void* Run(void* self) {
    auto* writer = static_cast<CancelledWriter*>(self);
    writer->tid = static_cast<long>(gettid());
    writer->sent = Logger::getInstance()->sendMessageToVORBLogger(vorb::INFO, "", "RNQ", "", "T",
                                                                  "", "", writer->message);
    // A cancel that arrived during the send takes effect here, after the result is stored.
    pthread_testcancel();
    return nullptr;
  }
  bool Start() { return pthread_create(&thread, nullptr, Run, this) == 0; }
};

// True when the thread sleeps (in a wait) or has ended.
bool AsleepOrGone(long tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text;
  // The stat file of a thread that has ended cannot be read, which counts as gone.
  if (!std::getline(stat, text)) return true;
  // The thread's name stands in parentheses and may contain ") " itself, so the last one is taken.
  // In "812 (a) b) S 1" the state letter follows two characters after it.
  size_t paren = text.rfind(") ");
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] == 'S';
}

// Threads cancelled while one waits for the user's write lock to commit and
// the other waits queued behind it: each line still goes out once, both
// locks are free afterwards, and later lines are not left waiting.
TEST(HostLogger, CancelledWritersFinishTheirLinesAndLeaveNothingHeld) {
  HostRun run = RunHostLogger([](Logger& logger) {
    ZVNLoggingFileOperationFlag other;
    ASSERT_TRUE(other.createFlag());
    // Holding the lock here makes the first writer block in its commit.
    ASSERT_TRUE(other.startFileOperation());
    // With a count and flags of 0, semget opens the existing set and creates nothing.
    int set = semget(ftok(getenv("HOME"), kZVNLoggingFileOperationId), 0, 0);
    ASSERT_GE(set, 0);
    CancelledWriter committer{"cancelled while committing"};
    ASSERT_TRUE(committer.Start());
    // GETNCNT tells how many wait for semaphore 1 to grow. The second writer starts after this, so
    // it finds a commit already under way.
    ASSERT_TRUE(vorbtest::WaitFor([&] { return semctl(set, 1, GETNCNT) >= 1; }));
    CancelledWriter queued{"cancelled while queued"};
    ASSERT_TRUE(queued.Start());
    ASSERT_TRUE(vorbtest::WaitFor([&] { return queued.tid != 0; }));
    // Best effort: it is then past its first checks, or already gone.
    vorbtest::WaitFor([&] { return AsleepOrGone(queued.tid); });
    // Both cancels are sent while the lock is still held; once it was released, the writers could
    // finish before being cancelled.
    pthread_cancel(committer.thread);
    pthread_cancel(queued.thread);
    EXPECT_TRUE(other.endFileOperation());
    // After the joins the results are final, and the writers' objects are no longer used by their
    // threads.
    pthread_join(committer.thread, nullptr);
    pthread_join(queued.thread, nullptr);
    EXPECT_EQ(committer.sent, 1);
    EXPECT_EQ(queued.sent, 1);
    EXPECT_TRUE(
        logger.sendMessageToVORBLogger(vorb::INFO, "", "RNQ", "", "T", "", "", "afterwards"));
    EXPECT_TRUE(other.startFileOperation()) << "the write lock is free";
    EXPECT_TRUE(other.endFileOperation());
    other.finalizeFlag();
  });
  ASSERT_EQ(run.status, 0);
  std::map<std::string, int> seen;
  for (const Line& line : run.lines) ++seen[line.message];
  EXPECT_EQ(seen["cancelled while committing"], 1);
  EXPECT_EQ(seen["cancelled while queued"], 1);
  EXPECT_EQ(seen["afterwards"], 1);
}

TEST(HostLogger, LineWaitsWhileAnotherWriterOfTheUserHoldsTheWriteLock) {
  ScopedHome home;
  std::string logPath = home.logs() + "/Skyloft/SLF/Mivra.log";
  // Here the parent holds the lock and a child process writes, so the lock is seen to work between
  // processes.
  ZVNLoggingFileOperationFlag other;
  ASSERT_TRUE(other.createFlag());
  // Registered right after the set is made, so a failed assertion below cannot leave it behind.
  vorbtest::RemoveSemaphoreSetAtExit(home.path(), kZVNLoggingFileOperationId);
  ASSERT_TRUE(other.startFileOperation());
  std::atomic<int> status{-100};
  // RunInChild waits for the child, and the child waits for the lock this thread holds, so it has
  // to run on a thread of its own.
  std::thread runner([&] {
    status = vorbtest::RunInChild([] {
      Logger::getInstance()->sendMessageToVORBLogger(vorb::ERROR, "", "RNQ", "", "T", "", "",
                                                     "after");
      return 0;
    });
  });
  auto written = [&] { return vorbtest::ReadFile(logPath).find("| after") != std::string::npos; };
  // While the lock is held the line cannot appear, however long we look.
  EXPECT_FALSE(vorbtest::WaitFor(written, std::chrono::milliseconds(200)));
  EXPECT_TRUE(other.endFileOperation());
  runner.join();
  // The key of this set is made from the log file, which exists only once the child has written.
  vorbtest::RemoveSemaphoreSetAtExit(logPath, vorbtest::kLogLockId);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(written());
  other.finalizeFlag();
}

TEST(HostLogger, BuildsNoPathAndNoLockOnTheRootAsHome) {
  key_t rootKey = ftok("/", kZVNLoggingFileOperationId);
  // With such a set already there, the check at the end could not tell whose it is.
  if (semget(rootKey, 0, 0) >= 0) GTEST_SKIP() << "a lock keyed on / exists on this machine";
  // As nobody, so that a fault could not make folders below / either.
  int status = vorbtest::RunAsNobody([] {
    // HOME is changed before the first getInstance, which builds the paths from it.
    setenv("HOME", "/", 1);
    Logger* logger = Logger::getInstance();
    // Opens the gates, so that logFatal really tries to write.
    logger->setLogLevel(LOGGER_TRACE, "NMB", nullptr);
    logger->logFatal("NMB", "nowhere");
    bool sent = logger->sendMessageToVORBLogger(vorb::FATAL, "", "", "", "", "", "", "nowhere");
    return sent ? 1 : 0;
  });
  if (status == -2 || status == 254) GTEST_SKIP() << "cannot run as nobody here";
  int stray = semget(rootKey, 0, 0);
  // Removed before the checks, because a set left behind would make the next run skip this test.
  if (stray >= 0) semctl(stray, 0, IPC_RMID);
  EXPECT_EQ(status, 0) << "without a usable home no line can be sent";
  EXPECT_LT(stray, 0) << "no lock is keyed on /";
  EXPECT_EQ(vorbtest::ModeOf("/Library/Logs/Skyloft"), 0u);
}
