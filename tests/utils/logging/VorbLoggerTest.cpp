/*
 * Runs the operations of vorb::Logger and checks the record that arrives at a RecordingTarget
 * registered under the same identifier, "vorb-logger". A record's texts come in a fixed order:
 * session, domain, subdomain, component, then two free texts, the first of which carries the code
 * of warn, error and fatal. The tests also separate two routes: trace, warn and log pass through
 * the virtual logit, while logInfo reaches LoggingCore without it. Null handling is covered for
 * the operations, the constructor and a setter.
 */
#include <gtest/gtest.h>

#include <functional>

#include "tests/utils/logging/RecordingTarget.h"
#include "utils/logging/LoggingCore.h"
#include "utils/logging/VorbLogger.h"

using vorbtest::LogRecord;
using vorbtest::RecordingTarget;

namespace {

// Typed as const char* so that the calls below pass it as an ordinary text argument.
constexpr const char* kNull = nullptr;

class VorbLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(vorb::LoggingCore::getInstance()->registerTarget(&target)); }
  void TearDown() override { vorb::LoggingCore::getInstance()->unregisterTarget(&target); }

  RecordingTarget target{"vorb-logger"};
  vorb::Logger logger{"vorb-logger", "sess", "dom", "sub", "comp"};
};

// One row of the table: the operation wrapped in a lambda, because the signatures differ, and the
// level, component and two free texts its record must show.
struct OperationCase {
  const char* name;
  std::function<void(vorb::Logger&)> call;
  int level;
  const char* component;
  const char* a;
  const char* b;
};

}  // namespace

// The component is the logger's own "comp" for the short operations, while the logXxx forms
// replace it with their first argument. For example, logWarn("other", "W2", "m %d", 1) must give
// level 40, texts ending in "other", "W2", "" and the message "m 1".
TEST_F(VorbLoggerTest, EachOperationMakesItsRecord) {
  const OperationCase cases[] = {
      {"trace", [](vorb::Logger& l) { l.trace("m %d", 1); }, 10, "comp", "", ""},
      {"debug", [](vorb::Logger& l) { l.debug("m %d", 1); }, 20, "comp", "", ""},
      {"info", [](vorb::Logger& l) { l.info("m %d", 1); }, 30, "comp", "", ""},
      {"warn", [](vorb::Logger& l) { l.warn("W1", "m %d", 1); }, 40, "comp", "W1", ""},
      {"warn null code", [](vorb::Logger& l) { l.warn(kNull, "m %d", 1); }, 40, "comp", "", ""},
      {"error", [](vorb::Logger& l) { l.error("E1", "m %d", 1); }, 50, "comp", "E1", ""},
      {"fatal", [](vorb::Logger& l) { l.fatal("F1", "m %d", 1); }, 60, "comp", "F1", ""},
      {"log", [](vorb::Logger& l) { l.log(vorb::WARN, "", "StringUtils", "m %d", 1); }, 40, "comp",
       "", "StringUtils"},
      {"log null texts", [](vorb::Logger& l) { l.log(vorb::INFO, kNull, kNull, "m %d", 1); }, 30,
       "comp", "", ""},
      {"logTrace", [](vorb::Logger& l) { l.logTrace("other", "m %d", 1); }, 10, "other", "", ""},
      {"logDebug", [](vorb::Logger& l) { l.logDebug("other", "m %d", 1); }, 20, "other", "", ""},
      {"logInfo", [](vorb::Logger& l) { l.logInfo("other", "m %d", 1); }, 30, "other", "", ""},
      {"logWarn", [](vorb::Logger& l) { l.logWarn("other", "W2", "m %d", 1); }, 40, "other", "W2",
       ""},
      {"logError", [](vorb::Logger& l) { l.logError("other", "E2", "m %d", 1); }, 50, "other", "E2",
       ""},
      {"logFatal", [](vorb::Logger& l) { l.logFatal("other", "F2", "m %d", 1); }, 60, "other", "F2",
       ""},
  };
  for (const OperationCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the size check would count the records of earlier rows too.
    target.records.clear();
    c.call(logger);
    ASSERT_EQ(target.records.size(), 1u);
    const LogRecord& record = target.records[0];
    EXPECT_EQ(record.level, c.level);
    EXPECT_EQ(record.texts,
              (std::vector<std::string>{"sess", "dom", "sub", c.component, c.a, c.b}));
    EXPECT_EQ(record.message, "m 1");
    EXPECT_EQ(record.timeMs, 0u) << "stamped now";
  }
}

// A null format drops the line in the operations tried here, and so does a null component or code
// in the logXxx forms. This is stricter than warn, where a null code is recorded as an empty text,
// and than log, whose two free texts may be null.
TEST_F(VorbLoggerTest, RequiredNullTextsLogNothing) {
  const std::function<void(vorb::Logger&)> calls[] = {
      [](vorb::Logger& l) { l.trace(kNull); },
      [](vorb::Logger& l) { l.warn("W", kNull); },
      [](vorb::Logger& l) { l.log(vorb::INFO, "a", "b", kNull); },
      [](vorb::Logger& l) { l.logInfo(kNull, "m"); },
      [](vorb::Logger& l) { l.logDebug("c", kNull); },
      [](vorb::Logger& l) { l.logWarn("c", kNull, "m"); },
      [](vorb::Logger& l) { l.logError(kNull, "E", "m"); },
      [](vorb::Logger& l) { l.logFatal("c", "F", kNull); },
  };
  for (const auto& call : calls) call(logger);
  EXPECT_TRUE(target.records.empty());
}

// The override does not call the base class, so whatever passes through logit ends in seen and
// never reaches the target. The single record in the target therefore comes from logInfo.
TEST_F(VorbLoggerTest, DerivedLogitReceivesTheGatheredOperationsOnly) {
  struct Capturing : vorb::Logger {
    Capturing() : vorb::Logger("vorb-logger") {}
    void logit(vorb::Log_Level level, const char* a, const char* b, const char* format,
               va_list arguments) override {
      char buffer[64] = {0};
      vsnprintf(buffer, sizeof buffer, format, arguments);
      seen.push_back(std::to_string(level) + "|" + a + "|" + b + "|" + buffer);
    }
    std::vector<std::string> seen;
  } capturing;
  capturing.trace("t%d", 1);
  capturing.warn("W", "w%s", "2");
  // 35 lies between INFO and WARN, which shows that a level without a name of its own is handed on
  // unchanged.
  capturing.log(static_cast<vorb::Log_Level>(35), "x", "y", "l%c", '3');
  capturing.logInfo("comp", "direct");
  EXPECT_EQ(capturing.seen, (std::vector<std::string>{"10|||t1", "40|W||w2", "35|x|y|l3"}));
  ASSERT_EQ(target.records.size(), 1u) << "logInfo goes to the core directly";
  EXPECT_EQ(target.records[0].message, "direct");
}

// A null given to the constructor leaves that field empty. A null given to setDomain returns false
// and keeps the earlier value, so "dom" is still there afterwards.
TEST(VorbLogger, FieldsTakeNonNullTextsOnly) {
  vorb::Logger logger("id", nullptr, "dom", nullptr, nullptr);
  EXPECT_EQ(logger.getTargetIdentifier(), "id");
  EXPECT_EQ(logger.getSessionId(), "");
  EXPECT_EQ(logger.getDomain(), "dom");
  EXPECT_EQ(logger.getSubDomain(), "");
  EXPECT_EQ(logger.getComponent(), "");

  EXPECT_FALSE(logger.setDomain(nullptr));
  EXPECT_EQ(logger.getDomain(), "dom");
  EXPECT_TRUE(logger.setSessionId("12345"));
  EXPECT_TRUE(logger.setSubDomain("sub"));
  EXPECT_TRUE(logger.setComponent("comp"));
  EXPECT_TRUE(logger.setTargetIdentifier("other"));
  EXPECT_EQ(logger.getSessionId(), "12345");
  EXPECT_EQ(logger.getSubDomain(), "sub");
  EXPECT_EQ(logger.getComponent(), "comp");
  EXPECT_EQ(logger.getTargetIdentifier(), "other");

  vorb::Logger bare("only");
  EXPECT_EQ(bare.getTargetIdentifier(), "only");
  EXPECT_EQ(bare.getDomain(), "");
}
