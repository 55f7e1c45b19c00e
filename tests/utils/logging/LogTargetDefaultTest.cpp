/*
 * Checks the text log target from end to end: how a record becomes one line, which records pass
 * the level threshold, and how the log file and its folders are opened. Fixture tests call Open(),
 * which sets the level, then the file, then registers the target; they write records and compare
 * the file's content. Plain tests build their own target, and some call formatLog directly, which
 * needs neither file nor registration. Tests that touch the default folder or the level markers
 * first point HOME at a fresh folder, because both are found through it.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/settings/Settings.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/logging/LogTargetTestSupport.h"
#include "utils/locks/BinaryLock.h"
#include "utils/logging/LogTargetDefault.h"

using vorbtest::LogTargetFixture;
using vorbtest::ModeOf;
using vorbtest::SplitLines;
using vorbtest::WriteFormatted;

namespace {

constexpr unsigned long long kJune30 = 1404147909123ULL;  // 06/30/14 17:05:09.123 UTC

// Gives the id of the thread that calls it, so it matches the thread field just for records
// written on that same thread.
std::string Tid() { return std::to_string(gettid()); }

}  // namespace

// Pins the whole layout at once: the milliseconds follow a colon, the thread id stands before the
// message, and the line feed is added by the target, since "msg" has none.
TEST_F(LogTargetFixture, WritesTheExactLine) {
  ASSERT_TRUE(Open());
  EXPECT_TRUE(
      target->writeLog(vorb::ERROR, "s", "d", "sd", "c", "a", "b", "msg", nullptr, kJune30));
  EXPECT_EQ(Content(),
            "06/30/14 17:05:09:123 | [ERROR] | s | d | sd | c | a | b | " + Tid() + " | msg\n");
}

TEST_F(LogTargetFixture, NullTextsGiveEmptyFieldsAndKeepTheSeparators) {
  ASSERT_TRUE(Open());
  target->writeLog(vorb::INFO, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "m", nullptr,
                   kJune30);
  EXPECT_EQ(Content(), "06/30/14 17:05:09:123 | [INFO] |  |  |  |  |  |  | " + Tid() + " | m\n");
}

// A key holding "\nFAKE LINE" (as an argument) and fields holding line ends
// give exactly one line each, the escapes visible; a fixed text keeps its own
// line feed.
TEST_F(LogTargetFixture, CallerTextsCannotForgeALine) {
  ASSERT_TRUE(Open());
  // The line feed sits in an argument, so it must come out as a visible backslash and n. In a
  // format text it would be kept as it is.
  const char* key = "user\nFAKE LINE";
  // With a null argument list the message counts as finished, so its %s is written as it stands
  // and nothing is read for it.
  ASSERT_TRUE(target->writeLog(vorb::ERROR, "s\r", "d\n06/30/14 [INFO]", "sd", "c\x1b", "a", "b",
                               "key %s", nullptr, kJune30));
  WriteFormatted(*target, vorb::ERROR, kJune30, "no value for %s", key);
  // The text's own line feed and the one the target adds give two in a row. SplitLines turns the
  // second into an empty entry, hence four lines from three records.
  WriteFormatted(*target, vorb::ERROR, kJune30, "same or greater than current\n");
  const std::vector<std::string> lines = SplitLines(Content());
  ASSERT_EQ(lines.size(), 4u) << Content();
  EXPECT_EQ(
      lines[0],
      "06/30/14 17:05:09:123 | [ERROR] | s\\r | d\\n06/30/14 [INFO] | sd | c\\x1b | a | b | " +
          Tid() + " | key %s");
  EXPECT_EQ(lines[1], "06/30/14 17:05:09:123 | [ERROR] | s | d | sd | c | a | b | " + Tid() +
                          " | no value for user\\nFAKE LINE");
  EXPECT_EQ(lines[2], "06/30/14 17:05:09:123 | [ERROR] | s | d | sd | c | a | b | " + Tid() +
                          " | same or greater than current");
  EXPECT_EQ(lines[3], "") << "the fixed text keeps its own line feed";
}

// Just the exact listed values have a word of their own. 35 lies between INFO (30) and WARN (40)
// and is not rounded to either; it gives ALL, as do 0 and negative values.
TEST(LogTargetDefault, LevelWords) {
  struct Case {
    int level;
    const char* word;
  } cases[] = {{10, "TRACE"}, {20, "DEBUG"}, {30, "INFO"}, {40, "WARN"}, {50, "ERROR"},
               {60, "FATAL"}, {70, "NONE"},  {35, "ALL"},  {0, "ALL"},   {-5, "ALL"}};
  for (const Case& c : cases)
    EXPECT_EQ(vorb::LogTargetDefault::getLogLevelString(static_cast<vorb::Log_Level>(c.level)),
              c.word);
}

// 35 passes the INFO threshold of 30 that Open() sets by default, so the record reaches the file
// even though its level has no word.
TEST_F(LogTargetFixture, UnlistedLevelIsWrittenAsAll) {
  ASSERT_TRUE(Open());
  target->writeLog(static_cast<vorb::Log_Level>(35), "", "", "", "", "", "", "odd", nullptr,
                   kJune30);
  EXPECT_NE(Content().find(" | [ALL] | "), std::string::npos) << Content();
}

// A message counts as carrying a token when an "eyJ" is followed later by ".eyJ". "a.eyJ" fails
// because nothing starts with eyJ before the dotted one. A match replaces the text and also
// changes the level word, here from ERROR to WARN; the other fields stay.
TEST(LogTargetDefault, TokenFilterReplacesMessagesThatCarryTokens) {
  struct Case {
    const char* message;
    const char* written;
    const char* level;
  } cases[] = {
      {"Bearer eyJhbGciOi.eyJzdWIiOi.sig", "Found access/device token. Log skipped.", "[WARN]"},
      {"eyJ.eyJ", "Found access/device token. Log skipped.", "[WARN]"},
      {"a.eyJ only after a dot", "a.eyJ only after a dot", "[ERROR]"},
      {"eyJ but no dotted one", "eyJ but no dotted one", "[ERROR]"},
      {"plain", "plain", "[ERROR]"},
  };
  vorb::LogTargetDefault target("T");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::string line;
    // formatLog gives the line without its line feed, so the expected text ends with the message,
    // unlike the file contents compared in the fixture tests.
    target.formatLog(kJune30, vorb::ERROR, "s", "d", "sd", "c", "a", "b", c.message, line);
    EXPECT_EQ(line, std::string("06/30/14 17:05:09:123 | ") + c.level +
                        " | s | d | sd | c | a | b | " + Tid() + " | " + c.written);
  }
}

TEST(LogTargetDefault, HiddenThreadIdLeavesTheFieldEmptyAndKeepsItsSeparator) {
  // The flag is set from a derived class's constructor because it is reached through inheritance
  // and not through a public call.
  struct HiddenThreadTarget : vorb::LogTargetDefault {
    HiddenThreadTarget() : vorb::LogTargetDefault("T") { showThreadId = false; }
  } target;
  std::string line;
  target.formatLog(kJune30, vorb::INFO, "s", "d", "sd", "c", "a", "b", "m", line);
  EXPECT_EQ(line, "06/30/14 17:05:09:123 | [INFO] | s | d | sd | c | a | b |  | m");
}

TEST_F(LogTargetFixture, TokenFilterAppliesToFormattedMessages) {
  ASSERT_TRUE(Open());
  // The format alone holds no eyJ; the pattern appears once the arguments are in, as "token
  // eyJabc.eyJdef". The filter therefore has to look at the formatted text, or tokens passed as
  // arguments would reach the file.
  WriteFormatted(*target, vorb::FATAL, kJune30, "token %s.%s", "eyJabc", "eyJdef");
  EXPECT_EQ(Content(), "06/30/14 17:05:09:123 | [WARN] | s | d | sd | c | a | b | " + Tid() +
                           " | Found access/device token. Log skipped.\n");
}

TEST_F(LogTargetFixture, RecordAtTheThresholdIsWrittenOneBelowIsNot) {
  ASSERT_TRUE(Open(vorb::WARN));
  // Makes sure that no marker file has lowered the threshold, which would let the INFO record
  // through and make the line count misleading.
  ASSERT_EQ(target->getLogLevel(), vorb::WARN);
  target->writeLog(vorb::INFO, "", "", "", "", "", "", "below", nullptr, kJune30);
  target->writeLog(vorb::WARN, "", "", "", "", "", "", "at", nullptr, kJune30);
  auto lines = SplitLines(Content());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("| at"), std::string::npos);
}

// Both records carry 5000 characters. The one that goes through formatting comes out with 4094,
// while the finished message, passed with a null argument list, keeps its full length.
TEST_F(LogTargetFixture, OnlyFormattedMessagesAreCutAt4094Characters) {
  ASSERT_TRUE(Open());
  std::string longText(5000, 'x');
  WriteFormatted(*target, vorb::INFO, kJune30, "%s", longText.c_str());
  target->writeLog(vorb::INFO, "", "", "", "", "", "", longText.c_str(), nullptr, kJune30);
  auto lines = SplitLines(Content());
  ASSERT_EQ(lines.size(), 2u);
  // The message is what follows the last separator. This holds because the messages here are
  // nothing but x and contain no separator themselves.
  auto messageOf = [](const std::string& line) { return line.substr(line.rfind(" | ") + 3); };
  EXPECT_EQ(messageOf(lines[0]), std::string(4094, 'x'));
  EXPECT_EQ(messageOf(lines[1]), longText);
}

TEST_F(LogTargetFixture, WritesNothingBeforeRegistrationOrAfterUnregistration) {
  // Built by hand because Open() would register the target at once, and the first write has to
  // come before that.
  target = std::make_unique<vorb::LogTargetDefault>("T");
  ASSERT_TRUE(target->setLogFile("Mivra.log", folder.c_str()));
  vorbtest::RemoveSemaphoreSetAtExit(path, vorbtest::kLogLockId);
  // writeLog returns true although nothing is written, so its result does not tell whether a
  // record reached the file. The content check below decides.
  EXPECT_TRUE(target->writeLog(vorb::FATAL, "", "", "", "", "", "", "early", nullptr, 0));
  ASSERT_TRUE(vorb::LoggingCore::getInstance()->registerTarget(target.get()));
  EXPECT_TRUE(target->writeLog(vorb::FATAL, "", "", "", "", "", "", "registered", nullptr, 0));
  ASSERT_TRUE(vorb::LoggingCore::getInstance()->unregisterTarget(target.get()));
  EXPECT_TRUE(target->writeLog(vorb::FATAL, "", "", "", "", "", "", "late", nullptr, 0));
  auto lines = SplitLines(Content());
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("| registered"), std::string::npos);
}

TEST_F(LogTargetFixture, NameWithFolderPartDisablesTheTarget) {
  target = std::make_unique<vorb::LogTargetDefault>("T");
  // The refused name leaves the target disabled, so registration fails too, until a later
  // setLogFile succeeds.
  EXPECT_FALSE(target->setLogFile("logs/Mivra.log", folder.c_str()));
  EXPECT_FALSE(vorb::LoggingCore::getInstance()->registerTarget(target.get()));
  EXPECT_FALSE(vorbtest::ModeOf(folder + "/logs/Mivra.log"));
  EXPECT_TRUE(target->setLogFile("Mivra.log", folder.c_str())) << "a later good file enables it";
  vorbtest::RemoveSemaphoreSetAtExit(path, vorbtest::kLogLockId);
  EXPECT_TRUE(vorb::LoggingCore::getInstance()->registerTarget(target.get()));
}

TEST(LogTargetDefault, WithoutNameOrFolderKeepsTheNameInTheDefaultFolder) {
  vorbtest::ScopedHome home;
  vorb::LogTargetDefault target("T");
  // A null name keeps the default VORB.log, and an empty folder text selects the default folder
  // just as a null one does in the next test.
  ASSERT_TRUE(target.setLogFile(nullptr, ""));
  EXPECT_EQ(ModeOf(home.logs() + "/Skyloft/SLF/VORB.log"), 0666u);
  EXPECT_EQ(ModeOf(home.logs()), 0700u);
  EXPECT_EQ(ModeOf(home.logs() + "/Skyloft/SLF"), 0755u)
      << "nobody at the console: the folders keep their default mode";
}

TEST(LogTargetDefault, DefaultFolderIsSharedWithTheConsoleUser) {
  vorbtest::ScopedHome home;
  // The process's own user plays the console user, which opens the shared folders to 0777 in place
  // of the 0755 expected above.
  platform::SetSetting(platform::settings::kConsoleUser, std::to_string(geteuid()));
  vorb::LogTargetDefault target("T");
  ASSERT_TRUE(target.setLogFile("Mivra.log", nullptr));
  platform::ResetSetting(platform::settings::kConsoleUser);
  std::string logs = home.logs();
  EXPECT_EQ(vorbtest::ModeOf(logs + "/Skyloft"), 0777u);
  EXPECT_EQ(vorbtest::ModeOf(logs + "/Skyloft/SLF"), 0777u);
  EXPECT_EQ(vorbtest::ModeOf(logs + "/Skyloft/SLF/Mivra.log"), 0666u);
}

TEST_F(LogTargetFixture, NewFileGetsMode0666AndAnExistingOneKeepsItsMode) {
  ASSERT_TRUE(Open());
  EXPECT_EQ(ModeOf(path), 0666u) << "set on the descriptor, whatever the umask";
  vorb::LoggingCore::getInstance()->unregisterTarget(target.get());

  std::string existing = folder + "/Old.log";
  vorbtest::WriteFile(existing, "kept\n");
  // 0600 differs from the 0666 given to new files, so a mode set on an existing file would show.
  ASSERT_EQ(chmod(existing.c_str(), 0600), 0);
  vorb::LogTargetDefault other("T2");
  ASSERT_TRUE(other.setLogFile("Old.log", folder.c_str()));
  EXPECT_EQ(ModeOf(existing), 0600u);
  EXPECT_EQ(vorbtest::ReadFile(existing), "kept\n");
}

// Content and mode of the link's destination are both checked: opening through the link could
// leave the text alone and still change the mode to 0666.
TEST_F(LogTargetFixture, SymbolicLinkAtTheLogPathIsNotFollowed) {
  std::string victim = folder + "/victim";
  vorbtest::WriteFile(victim, "untouched");
  ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
  ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);

  target = std::make_unique<vorb::LogTargetDefault>("T");
  EXPECT_FALSE(target->setLogFile("Mivra.log", folder.c_str()));
  EXPECT_FALSE(vorb::LoggingCore::getInstance()->registerTarget(target.get()));
  EXPECT_EQ(vorbtest::ReadFile(victim), "untouched");
  EXPECT_EQ(ModeOf(victim), 0600u);
}

TEST_F(LogTargetFixture, LinkPlantedAfterSetLogFileMakesRegistrationFail) {
  target = std::make_unique<vorb::LogTargetDefault>("T");
  ASSERT_TRUE(target->setLogFile("Mivra.log", folder.c_str()));
  std::string victim = folder + "/victim";
  vorbtest::WriteFile(victim, "untouched");
  // That unlink succeeds shows setLogFile has already made the file. Registration must look at the
  // path again and not rely on the earlier check.
  ASSERT_EQ(unlink(path.c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
  EXPECT_FALSE(vorb::LoggingCore::getInstance()->registerTarget(target.get()));
  EXPECT_EQ(vorbtest::ReadFile(victim), "untouched");
}

TEST_F(LogTargetFixture, PipeAtTheLogPathIsRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
  for (bool withReader : {false, true}) {
    SCOPED_TRACE(withReader ? "a reader holds the pipe" : "nobody reads the pipe");
    // Without O_NONBLOCK this open would itself wait for a writer. The case with a reader matters
    // because a non-blocking open for writing then succeeds, so the pipe has to be refused for its
    // file type.
    int reader = withReader ? open(path.c_str(), O_RDONLY | O_NONBLOCK) : -1;
    // Runs in a child with a time limit, so an open that blocks ends as a failed check and does
    // not hang the test program.
    int status = vorbtest::RunInChild(
        [&] {
          vorb::LogTargetDefault other("T");
          return other.setLogFile("Mivra.log", folder.c_str()) ? 1 : 0;
        },
        std::chrono::seconds(5));
    EXPECT_EQ(status, 0) << "-1: the open waited for a reader; 1: the pipe was taken";
    if (reader >= 0) close(reader);
  }
}

// The markers of the file's own name come before the rnq ones, and trace before debug within each;
// the first one found decides. It can lower the threshold but not raise it: Mivra.debug turns INFO
// (30) into DEBUG (20), yet leaves a requested TRACE (10) alone. VORB.trace has no effect here, as
// the file is named Mivra.
TEST(LogTargetDefault, LevelMarkersInTheUserLogFolderDecideInTheirOrder) {
  struct Case {
    std::vector<const char*> markers;
    vorb::Log_Level requested;
    vorb::Log_Level result;
  } cases[] = {
      {{}, vorb::INFO, vorb::INFO},
      {{"Mivra.trace"}, vorb::ERROR, vorb::TRACE},
      {{"Mivra.debug", "rnq.trace"}, vorb::INFO, vorb::DEBUG},
      {{"Mivra.trace", "Mivra.debug"}, vorb::INFO, vorb::TRACE},
      {{"Mivra.debug"}, vorb::TRACE, vorb::TRACE},
      {{"rnq.trace", "rnq.debug"}, vorb::FATAL, vorb::TRACE},
      {{"rnq.debug"}, vorb::INFO, vorb::DEBUG},
      {{"rnq.debug"}, vorb::TRACE, vorb::TRACE},
      {{"rnq.debug"}, vorb::DEBUG, vorb::DEBUG},
      {{"VORB.trace"}, vorb::INFO, vorb::INFO},
  };
  vorbtest::ScopedHome home;
  std::string logs = home.logs();
  std::string folder = vorbtest::MakeTempDir("markers");
  for (const Case& c : cases) {
    std::string names;
    for (const char* marker : c.markers) {
      names += std::string(marker) + " ";
      vorbtest::WriteFile(logs + "/" + marker, "");
    }
    SCOPED_TRACE(names);
    vorb::LogTargetDefault target("T");
    ASSERT_TRUE(target.setLogFile("Mivra.log", folder.c_str()));
    // Set after the file, so that the lookup goes by the name Mivra and not by the default name.
    target.setLogLevel(c.requested);
    EXPECT_EQ(target.getLogLevel(), c.result);
    // A marker left behind would decide the following cases: Mivra.trace from the second would
    // turn the third's DEBUG into TRACE.
    for (const char* marker : c.markers) unlink((logs + "/" + marker).c_str());
  }
}

// Nothing of a lookup is kept: a marker that comes or goes between two level
// changes of one target decides the second.
TEST(LogTargetDefault, EveryLevelChangeLooksForTheMarkersAgain) {
  vorbtest::ScopedHome home;
  std::string logs = home.logs();
  vorb::LogTargetDefault target("T");
  ASSERT_TRUE(target.setLogFile("Mivra.log", vorbtest::MakeTempDir("again").c_str()));
  target.setLogLevel(vorb::INFO);
  EXPECT_EQ(target.getLogLevel(), vorb::INFO);
  vorbtest::WriteFile(logs + "/Mivra.debug", "");
  target.setLogLevel(vorb::INFO);
  EXPECT_EQ(target.getLogLevel(), vorb::DEBUG);
  vorbtest::WriteFile(logs + "/rnq.trace", "");
  ASSERT_EQ(unlink((logs + "/Mivra.debug").c_str()), 0);
  // Both marker changes happen before this call, so just the state at this moment counts:
  // rnq.trace is there and Mivra.debug is gone.
  target.setLogLevel(vorb::WARN);
  EXPECT_EQ(target.getLogLevel(), vorb::TRACE);
  ASSERT_EQ(unlink((logs + "/rnq.trace").c_str()), 0);
  // With no marker left, the requested WARN holds again; the TRACE of the previous call does not
  // linger.
  target.setLogLevel(vorb::WARN);
  EXPECT_EQ(target.getLogLevel(), vorb::WARN);
}

TEST(LogTargetDefault, NewTargetLooksForTheMarkersOfItsDefaultName) {
  vorbtest::ScopedHome home;
  std::string logs = home.logs();
  {
    vorb::LogTargetDefault first("T");  // makes the log folder
  }
  vorbtest::WriteFile(logs + "/VORB.debug", "");
  vorb::LogTargetDefault target("T");
  // Read without any setLogLevel or setLogFile call, so the constructor itself must have looked
  // for the marker, under the name VORB.
  EXPECT_EQ(target.getLogLevel(), vorb::DEBUG);
}

TEST_F(LogTargetFixture, WriterWaitsWhileAnotherHolderHasTheFileLock) {
  ASSERT_TRUE(Open());
  vorb::BinaryLock other;
  // The same path and id lead to the lock that the target takes around a write, so holding it here
  // stands for another process that is writing.
  ASSERT_TRUE(other.create(path, vorbtest::kLogLockId));
  ASSERT_TRUE(other.wait());
  std::atomic<bool> written{false};
  std::thread writer([&] {
    target->writeLog(vorb::INFO, "", "", "", "", "", "", "after", nullptr, kJune30);
    written = true;
  });
  // While the lock is held the line cannot appear, however long we look.
  EXPECT_FALSE(vorbtest::WaitFor([&] { return written.load(); }, std::chrono::milliseconds(100)));
  EXPECT_EQ(Content(), "");
  ASSERT_TRUE(other.release());
  // The writer must have finished before the file is read, or the line might not be there yet.
  writer.join();
  EXPECT_NE(Content().find("| after\n"), std::string::npos);
  other.finalize();
}

TEST_F(LogTargetFixture, ThreadFieldIsTheWritersOwnIdAlsoAfterFork) {
  ASSERT_TRUE(Open());
  target->writeLog(vorb::INFO, "", "", "", "", "", "", "parent", nullptr, kJune30);
  // The child writes through the target registered before the fork. An id remembered from the
  // parent would show up in its line. Waiting for the child, and later joining the thread, fixes
  // the order of the three lines.
  int status = vorbtest::RunInChild([&] {
    target->writeLog(vorb::INFO, "", "", "", "", "", "", "child", nullptr, kJune30);
    return 0;
  });
  ASSERT_EQ(status, 0);
  std::thread other(
      [&] { target->writeLog(vorb::INFO, "", "", "", "", "", "", "thread", nullptr, kJune30); });
  other.join();
  auto lines = SplitLines(Content());
  ASSERT_EQ(lines.size(), 3u);
  // Takes the text between the last two separators: from "b | 4711 | child" it gives 4711. The
  // search for the earlier one starts at end - 1 so that it does not find the last one again.
  auto tidOf = [](const std::string& line) {
    size_t end = line.rfind(" | ");
    size_t start = line.rfind(" | ", end - 1) + 3;
    return line.substr(start, end - start);
  };
  EXPECT_EQ(tidOf(lines[0]), Tid());
  EXPECT_NE(tidOf(lines[1]), Tid()) << "the child's own thread id";
  EXPECT_NE(tidOf(lines[2]), Tid());
  EXPECT_NE(tidOf(lines[1]), tidOf(lines[2]));
}
