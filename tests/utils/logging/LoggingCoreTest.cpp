#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <deque>

#include "tests/utils/logging/RecordingTarget.h"
#include "utils/logging/LoggingCore.h"

using vorbtest::LogRecord;
using vorbtest::RecordingTarget;

namespace {

vorb::LoggingCore& Core() { return *vorb::LoggingCore::getInstance(); }

// Reaches the overload of log() that takes an argument list; the tests call the one without a list
// directly.
void LogWithArguments(const char* identifier, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  Core().log(identifier, vorb::ERROR, "s", "d", "sd", "c", "a", "b", format, arguments, 0);
  va_end(arguments);
}

// Makes the targets of a test and unregisters whatever it left registered,
// so tests can share a process.
class LoggingCoreTest : public ::testing::Test {
 protected:
  // The core holds pointers to these targets, so they must be out of it before the deque is
  // destroyed. The count is the loop's condition because unregisterTarget also answers true when
  // nothing is filed.
  void TearDown() override {
    for (RecordingTarget& target : targets)
      while (target.getRefCount() > 0) Core().unregisterTarget(&target);
  }
  // Targets given the same journal write into one list, which shows the order of delivery between
  // them.
  RecordingTarget& Make(const char* identifier, std::string name = "target",
                        std::vector<LogRecord>* journal = nullptr) {
    return targets.emplace_back(identifier, std::move(name), journal);
  }
  // A deque keeps its elements in place when it grows at the end. The references from Make() and
  // the pointers in the core would not survive a growing vector.
  std::deque<RecordingTarget> targets;
};

}  // namespace

TEST_F(LoggingCoreTest, RegisteringTwiceKeepsOneEntryAndOneCount) {
  RecordingTarget& target = Make("core-twice");
  EXPECT_TRUE(Core().registerTarget(&target));
  EXPECT_TRUE(Core().registerTarget(&target));
  EXPECT_EQ(target.registerCalls, 2) << "the target is asked at every registration";
  EXPECT_EQ(target.getRefCount(), 1);

  Core().log("core-twice", vorb::INFO, "", "", "", "", "", "", "once", 0);
  EXPECT_EQ(target.records.size(), 1u);

  // One call undoes both registrations, since the second added neither an entry nor a count.
  EXPECT_TRUE(Core().unregisterTarget(&target));
  EXPECT_EQ(target.unregisterCalls, 1);
  EXPECT_EQ(target.getRefCount(), 0);
  Core().log("core-twice", vorb::INFO, "", "", "", "", "", "", "gone", 0);
  EXPECT_EQ(target.records.size(), 1u) << "the identifier is erased";
  EXPECT_TRUE(Core().unregisterTarget(&target)) << "nothing filed under the identifier";
  EXPECT_EQ(target.unregisterCalls, 1);
}

TEST_F(LoggingCoreTest, TwoTargetsUnderOneIdentifierGetEveryRecordInOrderWithSameText) {
  std::vector<LogRecord> journal;
  RecordingTarget& first = Make("core-pair", "first", &journal);
  RecordingTarget& second = Make("core-pair", "second", &journal);
  ASSERT_TRUE(Core().registerTarget(&first));
  ASSERT_TRUE(Core().registerTarget(&second));

  // An argument list can be walked once. If both targets shared it, the second would read past 42,
  // "x" and 1.5, so the core has to copy it for each.
  LogWithArguments("core-pair", "%d-%s-%.2f", 42, "x", 1.5);
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].target, "first");
  EXPECT_EQ(journal[1].target, "second");
  EXPECT_EQ(journal[0].message, "42-x-1.50");
  EXPECT_EQ(journal[1].message, "42-x-1.50") << "each target formats from its own copy";

  EXPECT_TRUE(Core().unregisterTarget(&first));
  EXPECT_EQ(first.unregisterCalls, 1);
  // Removing one target must leave the identifier in use for the other.
  LogWithArguments("core-pair", "%s", "later");
  ASSERT_EQ(journal.size(), 3u);
  EXPECT_EQ(journal[2].target, "second");
  EXPECT_EQ(journal[2].message, "later");
}

TEST_F(LoggingCoreTest, RecordReachesTheTargetUnchanged) {
  RecordingTarget& target = Make("core-record");
  ASSERT_TRUE(Core().registerTarget(&target));

  Core().log("core-record", static_cast<vorb::Log_Level>(35), "s", nullptr, "sd", "c", nullptr, "b",
             "plain %s text", 1404147909123ULL);
  ASSERT_EQ(target.records.size(), 1u);
  const LogRecord& record = target.records[0];
  EXPECT_EQ(record.level, 35);
  EXPECT_EQ(record.texts, (std::vector<std::string>{"s", "(null)", "sd", "c", "(null)", "b"}));
  EXPECT_FALSE(record.hadArguments) << "no argument list: the format is the message";
  EXPECT_EQ(record.message, "plain %s text");
  EXPECT_EQ(record.timeMs, 1404147909123ULL);

  LogWithArguments("core-record", "%d", 7);
  ASSERT_EQ(target.records.size(), 2u);
  EXPECT_TRUE(target.records[1].hadArguments);
  EXPECT_STREQ(target.records[1].format, "%d");
  EXPECT_EQ(target.records[1].message, "7");
}

// A target is registered under another identifier, so a record that went astray would be seen.
TEST_F(LoggingCoreTest, NullOrUnknownIdentifierLogsNowhere) {
  RecordingTarget& target = Make("core-known");
  ASSERT_TRUE(Core().registerTarget(&target));
  Core().log(nullptr, vorb::FATAL, "", "", "", "", "", "", "x", 0);
  Core().log("core-unknown", vorb::FATAL, "", "", "", "", "", "", "x", 0);
  LogWithArguments(nullptr, "%d", 1);
  EXPECT_TRUE(target.records.empty());
}

TEST_F(LoggingCoreTest, TargetThatIsNotReadyIsNotFiled) {
  RecordingTarget& target = Make("core-unready");
  target.ready = false;
  EXPECT_FALSE(Core().registerTarget(&target));
  EXPECT_EQ(target.getRefCount(), 0);
  Core().log("core-unready", vorb::FATAL, "", "", "", "", "", "", "x", 0);
  EXPECT_TRUE(target.records.empty());
  // The failed registration left no entry under the identifier, so this answers true without
  // asking the target.
  EXPECT_TRUE(Core().unregisterTarget(&target));
  EXPECT_EQ(target.unregisterCalls, 0);
}

TEST_F(LoggingCoreTest, UnregisterRefusesNullAndTargetsNotFiled) {
  RecordingTarget& filed = Make("core-other");
  // Sharing the identifier is the point: an entry exists but does not hold this target, which
  // gives false, whereas an identifier without any entry gives true.
  RecordingTarget& stranger = Make("core-other");
  ASSERT_TRUE(Core().registerTarget(&filed));
  EXPECT_FALSE(Core().registerTarget(nullptr));
  EXPECT_FALSE(Core().unregisterTarget(nullptr));
  EXPECT_FALSE(Core().unregisterTarget(&stranger));
  EXPECT_EQ(stranger.unregisterCalls, 0);
}

// The target's refusal is passed back to the caller but does not keep it filed, so it gets no
// further records.
TEST_F(LoggingCoreTest, UnregisterAnswersWhatTheTargetAnswersAndStillRemovesIt) {
  RecordingTarget& target = Make("core-refusing");
  target.unregisterAnswer = false;
  ASSERT_TRUE(Core().registerTarget(&target));
  EXPECT_FALSE(Core().unregisterTarget(&target));
  Core().log("core-refusing", vorb::FATAL, "", "", "", "", "", "", "x", 0);
  EXPECT_TRUE(target.records.empty());
}

TEST(LoggingCore, SessionIdIsFiveDigitsWithoutLeadingZero) {
  for (int round = 0; round < 20; ++round) {
    time_t before = time(nullptr);
    std::string first = Core().generateSessionId();
    std::string second = Core().generateSessionId();
    time_t after = time(nullptr);
    ASSERT_EQ(first.size(), 5u) << first;
    for (char c : first) EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(c))) << first;
    EXPECT_NE(first[0], '0');
    // The seed is the current second, so equal ids are certain only if the clock did not move on
    // between the two calls. When the readings differ, the comparison is skipped.
    if (before == after) {
      EXPECT_EQ(first, second) << "seeded with the same second";
    }
  }
}
