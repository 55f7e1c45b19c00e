#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <regex>

#include "platform/settings/Settings.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"
#include "utils/logging/LoggingSupport.h"

namespace {

using vorbtest::TargetModeOf;

// Returns what getLogMessage returns: the length of the whole escaped message, which can exceed
// what fits in the buffer.
int Format(char* buffer, unsigned long size, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  int result = vorb::getLogMessage(buffer, size, format, &arguments);
  va_end(arguments);
  return result;
}

// The message as getLogMessage formats it into a buffer of 256 bytes.
std::string Formatted(const char* format, ...) {
  char buffer[256];
  va_list arguments;
  va_start(arguments, format);
  vorb::getLogMessage(buffer, sizeof buffer, format, &arguments);
  va_end(arguments);
  return buffer;
}

std::string LocalDate(time_t when) {
  struct tm local;
  localtime_r(&when, &local);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

}  // namespace

TEST(LoggingSupport, LogMessageIsCutOneByteBeforeTheBufferEnds) {
  std::string longText(5000, 'x');
  char buffer[4096];
  // The '#' filling shows which bytes the call wrote: 4094 characters, the terminator at index
  // 4094, and index 4095 still '#'. The return value counts the text before the cut, hence 5000.
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(Format(buffer, sizeof buffer, "%s", longText.c_str()), 5000);
  EXPECT_EQ(std::strlen(buffer), 4094u);
  EXPECT_EQ(buffer[4095], '#') << "the last byte is never written";
}

// A null list gives 0 and an untouched buffer even when the format has no conversions, so a caller
// must handle that case itself, as RecordingTarget does by taking the format as the message.
TEST(LoggingSupport, LogMessageWithoutArgumentListWritesNothing) {
  char buffer[16];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(vorb::getLogMessage(buffer, sizeof buffer, "plain", nullptr), 0);
  EXPECT_EQ(buffer[0], '#');
}

// Control bytes that an argument brings are escaped; the format's own bytes
// (a fixed text that ends in a line feed, a tab) stay as they are. The second
// half of the table has control bytes in the format too, so each conversion is
// formatted on its own.
TEST(LoggingSupport, ArgumentsCannotBringControlBytes) {
  struct Case {
    std::string got;
    std::string expected;
  };
  // Target of the %n case. That conversion takes an argument and prints nothing, and the %s after
  // it must still get its own argument.
  int n = 0;
  // Width and precision count raw bytes, and escaping comes after: %5s with one escape byte gives
  // four spaces and then the four characters \x1b, and a precision of 2 keeps the first two bytes
  // of the argument, which then print as a\n. Tabs and UTF-8 bytes from an argument pass through
  // unchanged, and a backslash is not doubled.
  const Case cases[] = {
      {Formatted("key %s", "a\nFAKE LINE"), "key a\\nFAKE LINE"},
      {Formatted("%s|%c|%5s", "x\r\ny", '\n', "\x1b"), "x\\r\\ny|\\n|    \\x1b"},
      {Formatted("%s", "tab\tand \xc3\xbc stay, \\n too"), "tab\tand \xc3\xbc stay, \\n too"},
      {Formatted("done %s\n", "x\x7fy"), "done x\\x7fy\n"},
      {Formatted("%d %s %.2f %-3c|\t\n", 42, "a\nb", 1.5, '\n'), "42 a\\nb 1.50 \\n  |\t\n"},
      {Formatted("%*d|%.*s|%-*s|\n", 4, 7, 2, "a\nb", 3, "\n"), "   7|a\\n|\\n  |\n"},
      {Formatted("%zu %lld %hhd %x %lu %% %s\n", size_t{5}, -3LL, 65, 255u, 9ul, "\n"),
       "5 -3 65 ff 9 % \\n\n"},
      {Formatted("a%nb %s\n", &n, "\n"), "ab \\n\n"},
      {Formatted("fixed line\n"), "fixed line\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

// Each of the 40 line feeds becomes two characters, so the full length is 80. A buffer of 16 takes
// 14 characters and the terminator, which is seven whole pairs.
TEST(LoggingSupport, EscapedMessagesStillFitTheBuffer) {
  char buffer[16];
  const std::string lines(40, '\n');
  EXPECT_EQ(Format(buffer, sizeof buffer, "%s", lines.c_str()), 80);
  EXPECT_EQ(std::string(buffer), "\\n\\n\\n\\n\\n\\n\\n");
}

TEST(LoggingSupport, ArgumentListCanBeFormattedTwice) {
  char first[32], second[32];
  // Reading through a va_list leaves it indeterminate, so the second call can give the same text
  // only if getLogMessage reads from a copy and leaves the caller's list as it was.
  auto twice = [&](const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    vorb::getLogMessage(first, sizeof first, format, &arguments);
    vorb::getLogMessage(second, sizeof second, format, &arguments);
    va_end(arguments);
  };
  twice("%d-%s", 42, "abc");
  EXPECT_STREQ(first, "42-abc");
  EXPECT_STREQ(second, "42-abc");
}

TEST(LoggingSupport, OffsetDatesAreCalendarDays) {
  std::string today, yesterday, tomorrow;
  ASSERT_TRUE(vorb::getOffSetDate(today, 0));
  ASSERT_TRUE(vorb::getOffSetDate(yesterday, -1));
  ASSERT_TRUE(vorb::getOffSetDate(tomorrow, 1));
  time_t now = time(nullptr);
  EXPECT_EQ(today, LocalDate(now));
  EXPECT_EQ(yesterday, LocalDate(now - 86400));
  EXPECT_EQ(tomorrow, LocalDate(now + 86400));
}

TEST(LoggingSupport, DatetimeAndTimeStampedCopyName) {
  std::string stamp;
  ASSERT_TRUE(vorb::getDatetime(stamp));
  EXPECT_TRUE(std::regex_match(stamp, std::regex(R"(\d{4}-\d\d-\d\d \d\d-\d\d-\d\d)"))) << stamp;

  std::string path = "/logs/Skyloft/SLF/Mivra.log";
  EXPECT_TRUE(vorb::appendTimeStampToFile(path));
  EXPECT_TRUE(std::regex_match(
      path, std::regex(R"(/logs/Skyloft/SLF/Mivra \d{4}-\d\d-\d\d \d\d-\d\d-\d\d\.log)")))
      << path;

  std::string bare = "/logs/Mivra";
  EXPECT_TRUE(vorb::appendTimeStampToFile(bare));
  EXPECT_TRUE(std::regex_match(bare, std::regex(R"(/logs/Mivra \d{4}-\d\d-\d\d \d\d-\d\d-\d\d)")))
      << bare;
}

TEST(LoggingSupport, StringFromInt) {
  EXPECT_EQ(vorb::getStringFromInt(0), "0");
  // The smallest int is written as a difference because 2147483648 does not fit an int, so
  // -2147483648 would have a wider type.
  EXPECT_EQ(vorb::getStringFromInt(-2147483647 - 1), "-2147483648");
}

TEST(LoggingSupport, FileExtensionIsTheTextAfterTheLastDotAnywhere) {
  std::string extension = "unchanged";
  EXPECT_TRUE(vorb::getFileExtension("Mivra.log", extension));
  EXPECT_EQ(extension, "log");
  // The search does not stop at a slash: the last dot is in the folder name, so the result is
  // "b/c".
  EXPECT_TRUE(vorb::getFileExtension("/x/a.b/c", extension));
  EXPECT_EQ(extension, "b/c");
  extension = "unchanged";
  EXPECT_FALSE(vorb::getFileExtension("/x/abc", extension));
  EXPECT_EQ(extension, "unchanged");
}

TEST(LoggingSupport, BaseNameIsPosixBasename) {
  struct {
    const char* path;
    const char* name;
  } cases[] = {{"", "."}, {"/a/b/", "b"}, {"/a/b/Mivra.log", "Mivra.log"}, {"/", "/"}, {"x", "x"}};
  for (const auto& c : cases) {
    std::string name = "old";
    EXPECT_TRUE(vorb::getFilePathBaseName(c.path, name)) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

TEST(LoggingSupport, IsFileNameWithoutFolderPart) {
  EXPECT_TRUE(vorb::isFileName("Mivra.log"));
  EXPECT_FALSE(vorb::isFileName("logs/Mivra.log"));
  EXPECT_FALSE(vorb::isFileName("Mivra.log/"));
}

// One string goes through the whole chain, so each step starts from the result of the one before
// and the order of the calls matters.
TEST(LoggingSupport, PathOperations) {
  std::string path = "/var/logs";
  EXPECT_TRUE(vorb::appendPath(path, "Mivra.log"));
  EXPECT_EQ(path, "/var/logs/Mivra.log");
  EXPECT_TRUE(vorb::changeFileExtension(path, "trace"));
  EXPECT_EQ(path, "/var/logs/Mivra.trace");
  EXPECT_TRUE(vorb::removeFileExtension(path));
  EXPECT_EQ(path, "/var/logs/Mivra");
  EXPECT_TRUE(vorb::addFileExtension(path, "debug"));
  EXPECT_EQ(path, "/var/logs/Mivra.debug");
  EXPECT_TRUE(vorb::removeLastPathComponent(path));
  EXPECT_EQ(path, "/var/logs");
  EXPECT_FALSE(vorb::addFileExtension(path, "a/b"));
  EXPECT_EQ(path, "/var/logs");
  std::string root = "/";
  EXPECT_FALSE(vorb::changeFileExtension(root, "x"));
  EXPECT_EQ(root, "/");
}

TEST(LoggingSupport, ExistenceSizeRenameAndFolderCreation) {
  std::string dir = vorbtest::MakeTempDir("files");
  std::string file = dir + "/a.log";
  vorbtest::WriteFile(file, "12345");
  EXPECT_TRUE(vorb::fileExistsAtPath(file));
  EXPECT_FALSE(vorb::folderExitsAtPath(file));
  EXPECT_TRUE(vorb::folderExitsAtPath(dir));
  EXPECT_FALSE(vorb::fileExistsAtPath(dir));
  long long size = -1;
  EXPECT_TRUE(vorb::getFileSize(file, size));
  EXPECT_EQ(size, 5);
  size = -1;
  EXPECT_FALSE(vorb::getFileSize(dir + "/missing", size));
  EXPECT_EQ(size, -1);
  EXPECT_TRUE(vorb::renamePathToPath(file, dir + "/b.log"));
  std::string renamed = dir + "/b.log";
  EXPECT_TRUE(vorb::fileExistsAtPath(renamed));
  EXPECT_FALSE(vorb::renamePathToPath(dir + "/missing", dir + "/c.log"));

  EXPECT_TRUE(vorb::createDirectoryPath(dir + "/x/y/z"));
  EXPECT_TRUE(vorb::folderExitsAtPath(dir + "/x/y/z"));
  EXPECT_TRUE(vorb::createDirectoryPath(dir + "/x/y/z")) << "exists already";
  EXPECT_FALSE(vorb::createDirectoryPath(renamed + "/sub")) << "a file in the way";
}

TEST(LoggingSupport, CopyOfEmptyAndBlockSizedFiles) {
  std::string dir = vorbtest::MakeTempDir("copy");
  for (size_t size : {size_t(0), size_t(1), size_t(4096), size_t(8192), size_t(10000)}) {
    std::string content(size, '\0');
    // The multiplier is odd, so each full run of 256 bytes holds every byte value once, zeros
    // included, and a copy that stopped at a zero byte would be noticed.
    for (size_t i = 0; i < size; ++i) content[i] = static_cast<char>(i * 7);
    std::string source = dir + "/source";
    std::string target = dir + "/target";
    vorbtest::WriteFile(source, content);
    // With sources of 0 and 1 bytes, old text left behind the new content would show that the
    // target was not emptied first.
    vorbtest::WriteFile(target, "old content that is longer than some sources");
    ASSERT_TRUE(vorb::copyContentOfFileToFile(source, target)) << size;
    EXPECT_EQ(vorbtest::ReadFile(target), content) << size;
  }
}

TEST(LoggingSupport, CopyRefusesLinksAndReportsFailures) {
  std::string dir = vorbtest::MakeTempDir("copyfail");
  std::string source = dir + "/source";
  vorbtest::WriteFile(source, "secret");
  std::string victim = dir + "/victim";
  vorbtest::WriteFile(victim, "untouched");
  std::string link = dir + "/link";
  ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
  EXPECT_FALSE(vorb::copyContentOfFileToFile(source, link)) << "target is a link";
  // The call must fail before it writes: a link that was followed would have put the source's
  // content into victim.
  EXPECT_EQ(vorbtest::ReadFile(victim), "untouched");
  std::string target = dir + "/target";
  EXPECT_FALSE(vorb::copyContentOfFileToFile(link, target)) << "source is a link";
  EXPECT_FALSE(vorb::copyContentOfFileToFile(dir + "/missing", target));
  // On Linux this device can be opened but refuses each write for lack of space, so the failure
  // comes after the target is open. Where it is not writable, the check is left out.
  std::string full = "/dev/full";
  if (access(full.c_str(), W_OK) == 0) {
    EXPECT_FALSE(vorb::copyContentOfFileToFile(source, full)) << "a write that fails";
  }
}

TEST(LoggingSupport, TempPathMakesLibraryLogsWithMode0700) {
  std::string path;
  ASSERT_TRUE(vorb::getTempPath(path));
  EXPECT_EQ(path, vorbtest::TestHome() + "/Library/Logs");
  EXPECT_EQ(TargetModeOf(vorbtest::TestHome() + "/Library"), 0700u);
  EXPECT_EQ(TargetModeOf(path), 0700u);
  std::string again;
  EXPECT_TRUE(vorb::getTempPath(again)) << "both folders exist already";
  EXPECT_EQ(again, path);
}

TEST(LoggingSupport, TempPathFailsWhenLibraryIsAPlainFile) {
  std::string home = vorbtest::MakeTempDir("home");
  vorbtest::WriteFile(home + "/Library", "");
  // Copied into a string because setenv may invalidate the pointer that getenv returned.
  std::string saved = getenv("HOME");
  setenv("HOME", home.c_str(), 1);
  std::string path = "unchanged";
  EXPECT_FALSE(vorb::getTempPath(path));
  EXPECT_EQ(path, "unchanged");
  setenv("HOME", saved.c_str(), 1);
}

TEST(LoggingSupport, UserFolderIsTheConsoleUsersPasswdHome) {
  std::string folder;
  ASSERT_TRUE(vorb::getUserFolder(folder));
  EXPECT_EQ(folder, vorbtest::TestHome()) << "nobody at the console: the effective user's";
  struct passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr || nobody->pw_dir[0] != '/') GTEST_SKIP() << "no usable user nobody";
  // Copied before the call under test, since a later passwd lookup may overwrite the static record
  // that getpwnam returned.
  std::string nobodyHome = nobody->pw_dir;
  uid_t before = geteuid();
  platform::SetSetting(platform::settings::kConsoleUser, "nobody");
  std::string other;
  bool found = vorb::getUserFolder(other);
  platform::ResetSetting(platform::settings::kConsoleUser);
  EXPECT_EQ(geteuid(), before);
  EXPECT_TRUE(found);
  EXPECT_EQ(other, nobodyHome);
}

TEST(LoggingSupport, RootHomeIsNoLogFolder) {
  std::string saved = getenv("HOME");
  setenv("HOME", "/", 1);
  std::string folder = "unchanged";
  EXPECT_FALSE(vorb::getUserFolder(folder));
  EXPECT_FALSE(vorb::getTempPath(folder));
  EXPECT_EQ(folder, "unchanged");
  setenv("HOME", saved.c_str(), 1);
}

TEST(LoggingSupport, OSVersionComesFromTheDistribution) {
  std::string file = vorbtest::MakeTempDir("osr") + "/os-release";
  // The quotes are not part of the value, and the parts that "12" lacks come out as 0, not as the
  // preset -1.
  vorbtest::WriteFile(file, "VERSION_ID=\"12\"\n");
  platform::SetSetting(platform::settings::kOsReleaseFile, file);
  long major = -1, minor = -1, bugFix = -1;
  EXPECT_TRUE(vorb::utilGetCurrentOSVersion(major, minor, bugFix));
  EXPECT_EQ(major, 12);
  EXPECT_EQ(minor, 0);
  EXPECT_EQ(bugFix, 0);
  platform::ResetSetting(platform::settings::kOsReleaseFile);
}
