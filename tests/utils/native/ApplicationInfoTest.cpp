/*
 * Tests the application helpers against the running test program itself and against a fake desktop
 * opener. The expected name and folder are worked out separately from the /proc/self/exe link, so
 * the helpers are not compared with themselves.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/DesktopFakes.h"
#include "utils/native/ApplicationInfo.h"

namespace {

// readlink writes no terminating zero, so the string is built from the returned length. A failure
// gives an empty string, which the caller asserts against.
std::string OwnExecutable() {
  char buffer[4096];
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
  return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : "";
}

TEST(ApplicationInfo, APlainProgramIsNamedByItsFileAndLivesInItsFolder) {
  std::string executable = OwnExecutable();
  ASSERT_FALSE(executable.empty());
  std::string name, self;
  EXPECT_TRUE(utilGetApplicationName(name));
  EXPECT_TRUE(utilGetSelfPath(self));
  EXPECT_EQ(name, executable.substr(executable.rfind('/') + 1));
  EXPECT_EQ(self, executable.substr(0, executable.rfind('/')));
}

// The second address is recorded although the opener reports failure, so the false result is the
// desktop's answer and not a refusal beforehand.
TEST(ApplicationInfo, OpenURLAsksTheDesktopAndGivesItsAnswer) {
  vorbtest::FakeDesktopOpener desktop;
  EXPECT_TRUE(utilOpenURL("https://example.test/sign-in?x=1"));
  desktop.succeed = false;
  EXPECT_FALSE(utilOpenURL("mailto:someone@example.test"));
  EXPECT_EQ(desktop.urls, (std::vector<std::string>{"https://example.test/sign-in?x=1",
                                                    "mailto:someone@example.test"}));
}

// The last two texts contain a colon but still fail, since a URL scheme must begin with a letter.
TEST(ApplicationInfo, ATextThatIsNotAURLIsRefusedBeforeTheDesktopIsAsked) {
  for (const char* text : {"", "no scheme here", "-x:option", "1http://host"})
    EXPECT_FALSE(utilOpenURL(text)) << text;
}

TEST(ApplicationInfo, ThePoolIsAHandleThatCanBeGivenBack) {
  void* pool = utilGetPool();
  EXPECT_NE(pool, nullptr);
  utilReleasePool(pool);
  utilReleasePool(nullptr);
}

TEST(ApplicationInfo, TheExecutableIs64BitOnX86_64) {
#if defined(__x86_64__)
  EXPECT_TRUE(utilIs64Bit());
#else
  GTEST_SKIP() << "the answer is fixed for x86_64 and 64-bit PowerPC only";
#endif
}

}  // namespace
