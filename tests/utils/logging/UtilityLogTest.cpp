/*
 * Checks which receiver VORBUtils::UtilityLog picks: the logger passed to the call first, then the
 * C function hook, then the logger hook, and nobody when all three are null. The two hooks are
 * global state set through SetLogger, and hookCalls is a global list, so the fixture resets both
 * around its tests. Lines sent to a logger travel through the LoggingCore singleton to the
 * RecordingTarget with the same identifier, where the tests read them back.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/utils/logging/RecordingTarget.h"
#include "utils/logging/LogLevel.h"
#include "utils/logging/LoggingCore.h"
#include "utils/logging/UtilityLog.h"

using vorbtest::RecordingTarget;

namespace {

// Holds copies of the texts so that a call can be examined after the hook has returned. The format
// stays a raw pointer, which lets a test compare its address with kFormat.
struct HookCall {
  int level;
  std::string module, component, text1, text2;
  const char* format;
  std::string message;
};
std::vector<HookCall> hookCalls;

// The variable arguments must be formatted here, as they cannot be read once the call has
// returned. The four texts become std::string values, so none may be null, and a message longer
// than 255 characters is cut.
int RecordingHook(int level, const char* module, const char* component, const char* text1,
                  const char* text2, const char* format, ...) {
  char buffer[256] = {0};
  va_list arguments;
  va_start(arguments, format);
  vsnprintf(buffer, sizeof buffer, format, arguments);
  va_end(arguments);
  hookCalls.push_back({level, module, component, text1, text2, format, buffer});
  return 7;
}

// Two loggers with targets of their own: one passed to the operation, one
// installed as the logger hook. Both hooks are cleared again after each test.
class UtilityLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hookCalls.clear();
    ASSERT_TRUE(vorb::LoggingCore::getInstance()->registerTarget(&ownTarget));
    ASSERT_TRUE(vorb::LoggingCore::getInstance()->registerTarget(&hookTarget));
  }
  // The core was given pointers to the fixture's members, so they are unregistered here, before
  // the fixture is destroyed.
  void TearDown() override {
    VORBUtils::SetLogger(nullptr, nullptr);
    vorb::LoggingCore::getInstance()->unregisterTarget(&ownTarget);
    vorb::LoggingCore::getInstance()->unregisterTarget(&hookTarget);
  }

  RecordingTarget ownTarget{"utility-own"};
  RecordingTarget hookTarget{"utility-hook"};
  vorb::Logger own{"utility-own"};
  vorb::Logger installed{"utility-hook"};
};

const char kFormat[] = "Failed to open %s (%d)";

}  // namespace

TEST(UtilityLogHooks, AreNullUntilSetLoggerRuns) {
  EXPECT_EQ(vorbUtilsLogMessageFnPtr, nullptr);
  EXPECT_EQ(vorbUtilsLogger, nullptr);
}

// Both hooks are installed as well, so the empty lists at the end show that a passed logger takes
// precedence over them.
TEST_F(UtilityLogTest, OwnLoggerAloneReceivesTheLine) {
  ASSERT_TRUE(VORBUtils::SetLogger(reinterpret_cast<void*>(&RecordingHook), &installed));
  VORBUtils::UtilityLog(&own, 50, "FileUtils", kFormat, "/x", 2);
  ASSERT_EQ(ownTarget.records.size(), 1u);
  EXPECT_EQ(ownTarget.records[0].level, 50);
  EXPECT_EQ(ownTarget.records[0].texts[4], "");
  EXPECT_EQ(ownTarget.records[0].texts[5], "FileUtils");
  EXPECT_EQ(ownTarget.records[0].format, kFormat) << "the format itself, not a copy";
  EXPECT_EQ(ownTarget.records[0].message, "Failed to open /x (2)");
  EXPECT_TRUE(hookCalls.empty());
  EXPECT_TRUE(hookTarget.records.empty());
}

// With no logger passed and both hooks set, the C hook wins and the installed logger gets nothing.
TEST_F(UtilityLogTest, CHookReceivesModuleClassTwoEmptyTextsFormatAndArguments) {
  ASSERT_TRUE(VORBUtils::SetLogger(reinterpret_cast<void*>(&RecordingHook), &installed));
  EXPECT_EQ(vorbUtilsLogMessageFnPtr, &RecordingHook);
  EXPECT_EQ(vorbUtilsLogger, &installed);
  VORBUtils::UtilityLog(nullptr, vorb::WARN, "XMLParser", kFormat, "/y", 3);
  ASSERT_EQ(hookCalls.size(), 1u);
  const HookCall& call = hookCalls[0];
  EXPECT_EQ(call.level, 40);
  EXPECT_EQ(call.module, "VORBUtils");
  EXPECT_EQ(call.component, "XMLParser");
  EXPECT_EQ(call.text1, "");
  EXPECT_EQ(call.text2, "");
  EXPECT_EQ(call.format, kFormat) << "the format reaches the hook untouched";
  EXPECT_EQ(call.message, "Failed to open /y (3)");
  EXPECT_TRUE(hookTarget.records.empty());
}

// Clearing the function hook while keeping the logger is what lets the line reach hookTarget. In
// texts, index 4 is the empty text and index 5 the class name.
TEST_F(UtilityLogTest, LoggerHookReceivesLevelEmptyTextClassFormatAndArguments) {
  ASSERT_TRUE(VORBUtils::SetLogger(nullptr, &installed));
  VORBUtils::UtilityLog(nullptr, vorb::DEBUG, "HTTPConnector", kFormat, "/z", 4);
  ASSERT_EQ(hookTarget.records.size(), 1u);
  EXPECT_EQ(hookTarget.records[0].level, 20);
  EXPECT_EQ(hookTarget.records[0].texts[4], "");
  EXPECT_EQ(hookTarget.records[0].texts[5], "HTTPConnector");
  EXPECT_EQ(hookTarget.records[0].format, kFormat);
  EXPECT_EQ(hookTarget.records[0].message, "Failed to open /z (4)");
}

// Hooks are set first and then cleared, so the nulls come from the second SetLogger call and not
// from the starting state.
TEST_F(UtilityLogTest, WithoutLoggersTheLineIsDropped) {
  ASSERT_TRUE(VORBUtils::SetLogger(reinterpret_cast<void*>(&RecordingHook), &installed));
  EXPECT_TRUE(VORBUtils::SetLogger(nullptr, nullptr));
  EXPECT_EQ(vorbUtilsLogMessageFnPtr, nullptr);
  EXPECT_EQ(vorbUtilsLogger, nullptr);
  VORBUtils::UtilityLog(nullptr, vorb::ERROR, "StringUtils", "no arguments");
  EXPECT_TRUE(hookCalls.empty());
  EXPECT_TRUE(hookTarget.records.empty());
  EXPECT_TRUE(ownTarget.records.empty());
}
