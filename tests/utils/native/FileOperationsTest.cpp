#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <regex>

#include "tests/support/TestEnv.h"
#include "tests/utils/native/NativeTestSupport.h"
#include "utils/native/FileOperations.h"

namespace {

using nativetest::EntriesOf;
using nativetest::MakeFolder;
using nativetest::MakeLink;
using nativetest::ModeOf;

TEST(CreateFileWithData, WritesExactlyTheBytesAndReplacesTheOldContent) {
  std::string a = vorbtest::MakeTempDir("write");
  std::string path = a + "/data.bin";
  vorbtest::WriteFile(path, "old content that is longer");
  // A zero byte and a 0xff byte show that the data is handled by length and not as text. The old
  // content is longer, so a write without truncation would leave its tail behind.
  const char bytes[] = {'n', '\0', 'e', '\xff', 'w'};
  EXPECT_TRUE(utilCreateFileWithData(bytes, sizeof bytes, path));
  EXPECT_EQ(vorbtest::ReadFile(path), std::string(bytes, sizeof bytes));
  EXPECT_EQ(EntriesOf(a), std::vector<std::string>{"data.bin"});  // no auxiliary file stays
  // The expected 0644 assumes that the tests run with a umask of 022.
  EXPECT_EQ(ModeOf(path), 0666 & ~022);
}

// The new file takes the place of the link; writing through the link would have changed "target"
// instead.
TEST(CreateFileWithData, ReplacesALinkItselfAndLeavesItsTargetAlone) {
  std::string a = vorbtest::MakeTempDir("write");
  vorbtest::WriteFile(a + "/target", "target");
  MakeLink(a + "/target", a + "/link");
  EXPECT_TRUE(utilCreateFileWithData("new", 3, a + "/link"));
  EXPECT_FALSE(nativetest::IsLink(a + "/link"));
  EXPECT_EQ(vorbtest::ReadFile(a + "/link"), "new");
  EXPECT_EQ(vorbtest::ReadFile(a + "/target"), "target");
}

// Refused are an empty path, a negative size, null data with a size above zero, a folder at the
// path and a missing parent folder. Nothing may be left behind by these calls. Null data with size
// 0 is valid and makes an empty file.
TEST(CreateFileWithData, RefusesBadArgumentsAndAFolderInThePlace) {
  std::string a = vorbtest::MakeTempDir("write");
  MakeFolder(a + "/folder");
  EXPECT_FALSE(utilCreateFileWithData("x", 1, ""));
  EXPECT_FALSE(utilCreateFileWithData("x", -1, a + "/negative"));
  EXPECT_FALSE(utilCreateFileWithData(nullptr, 1, a + "/null"));
  EXPECT_FALSE(utilCreateFileWithData("x", 1, a + "/folder"));
  EXPECT_FALSE(utilCreateFileWithData("x", 1, a + "/missing/file"));
  EXPECT_EQ(EntriesOf(a), std::vector<std::string>{"folder"});
  EXPECT_TRUE(utilCreateFileWithData(nullptr, 0, a + "/empty"));
  EXPECT_EQ(vorbtest::ReadFile(a + "/empty"), "");
}

TEST(DecodeBase64AndCreateFile, WritesTheDecodedBytesOrFailsWithItsLine) {
  std::string a = vorbtest::MakeTempDir("decode");
  // The length 10 counts the line break: four characters, CR and LF, then four more. "YWJj" gives
  // "abc" and "AP8=" gives the bytes 0x00 and 0xff.
  EXPECT_TRUE(utilDecodeBase64AndCreateFileWithData("YWJj\r\nAP8=", 10, a + "/good"));
  EXPECT_EQ(vorbtest::ReadFile(a + "/good"), std::string("abc\0\xff", 5));
  nativetest::LogCapture log;
  EXPECT_FALSE(utilDecodeBase64AndCreateFileWithData("YWJ", 3, a + "/bad"));
  EXPECT_FALSE(utilDecodeBase64AndCreateFileWithData(nullptr, 4, a + "/null"));
  EXPECT_FALSE(utilDecodeBase64AndCreateFileWithData("YWJj", 0, a + "/noLength"));
  EXPECT_EQ(EntriesOf(a), std::vector<std::string>{"good"});
  // An unfinished group, a null text and a length of 0 all count as failed decoding and log the
  // same line, once each.
  EXPECT_EQ(log.NativeLines(), std::vector<std::string>(3, "INFO Failed to decode from base 64."));
}

TEST(DecodeBase64AndCreateFile, NeverReadsBeyondTheGivenLength) {
  std::string a = vorbtest::MakeTempDir("decode");
  const char text[4] = {'Y', 'W', 'J', 'j'};  // no NUL after it
  EXPECT_TRUE(utilDecodeBase64AndCreateFileWithData(text, 4, a + "/bounded"));
  EXPECT_EQ(vorbtest::ReadFile(a + "/bounded"), "abc");
}

TEST(CreateTempFileWithBase64Data, NamesTheFileAsAskedOrByANewUuid) {
  // Neither "new" nor "folder" exists yet, so the function has to create both levels.
  std::string folder = vorbtest::MakeTempDir("temp") + "/new/folder";
  std::string named, unnamed, emptyName;
  EXPECT_TRUE(utilCreateTempFileAtFolderWithBase64Data("YWJj", 4, folder, "given.txt", named));
  EXPECT_EQ(named, folder + "/given.txt");
  EXPECT_EQ(vorbtest::ReadFile(named), "abc");
  EXPECT_TRUE(utilCreateTempFileAtFolderWithBase64Data("YQ==", 4, folder, nullptr, unnamed));
  // An empty name is treated like null: the file is named by a fresh UUID, and two such calls must
  // not give the same path.
  EXPECT_TRUE(utilCreateTempFileAtFolderWithBase64Data("YQ==", 4, folder, "", emptyName));
  const std::regex form(folder + "/[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  EXPECT_TRUE(std::regex_match(unnamed, form)) << unnamed;
  EXPECT_TRUE(std::regex_match(emptyName, form)) << emptyName;
  EXPECT_NE(unnamed, emptyName);
  EXPECT_EQ(vorbtest::ReadFile(unnamed), "a");
}

// A name may not contain a slash or be "..", since it is appended to the folder. The root stays
// empty, so even "inner" is not created: the refusal comes before any change on disk, and the out
// path keeps its old value.
TEST(CreateTempFileWithBase64Data, RefusesANameThatLeavesTheFolder) {
  std::string root = vorbtest::MakeTempDir("temp");
  std::string folder = root + "/inner";
  for (const char* name : {"../escape", "a/b", ".."}) {
    std::string out = "unchanged";
    EXPECT_FALSE(utilCreateTempFileAtFolderWithBase64Data("YQ==", 4, folder, name, out)) << name;
    EXPECT_EQ(out, "unchanged");
  }
  EXPECT_EQ(EntriesOf(root), std::vector<std::string>{});
}

TEST(CreateTempFileWithBase64Data, UndecodableTextLeavesTheOutPathAlone) {
  std::string folder = vorbtest::MakeTempDir("temp");
  std::string out = "unchanged";
  // '=' in the second position makes the text undecodable, although the folder and the name are
  // fine.
  EXPECT_FALSE(utilCreateTempFileAtFolderWithBase64Data("A=AA", 4, folder, "x", out));
  EXPECT_EQ(out, "unchanged");
}

// The call returns true for all five names, so true does not mean that something was removed. The
// file and the link are gone, the link's target remains, and the folder and the link to a missing
// target are left in place.
TEST(DeleteFileIfExists, RemovesFilesAndLinksButNoFolder) {
  std::string a = vorbtest::MakeTempDir("deletefile");
  MakeFolder(a + "/folder");
  vorbtest::WriteFile(a + "/file", "x");
  vorbtest::WriteFile(a + "/target", "t");
  MakeLink(a + "/target", a + "/link");
  MakeLink(a + "/missing", a + "/dangling");
  for (const char* name : {"folder", "file", "link", "dangling", "nothing"})
    EXPECT_TRUE(utilDeleteFileIfExitsAtPath(a + "/" + name)) << name;
  EXPECT_EQ(EntriesOf(a), (std::vector<std::string>{"dangling", "folder", "target"}));
}

TEST(DeleteFileIfExists, AFailedRemovalIsFatal) {
  if (nativetest::NobodyUid() < 0) GTEST_SKIP() << "no user nobody";
  nativetest::OpenTestRootToOthers();
  std::string a = vorbtest::MakeTempDir("deletefile");
  vorbtest::WriteFile(a + "/file", "x");
  nativetest::LogCapture log;
  int status =
      vorbtest::RunAsNobody([&] { return utilDeleteFileIfExitsAtPath(a + "/file") ? 1 : 0; });
  if (status == -2 || status == 254) GTEST_SKIP() << "cannot switch to nobody";
  EXPECT_EQ(status, 0);
  EXPECT_EQ(vorbtest::ReadFile(a + "/file"), "x");
  EXPECT_EQ(log.NativeLines(),
            std::vector<std::string>{"FATAL Error in utilDeleteFileIfExitsAtPath " + a +
                                     "/file. error Permission denied"});
}

// Gives each test a source file with a recognisable mode and old timestamps, and an empty
// destination folder, so that a copy with default attributes would stand out.
class CopySrcFileToDstFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    src_ = vorbtest::MakeTempDir("src");
    dst_ = vorbtest::MakeTempDir("dst");
    // The length 12 covers six letters, the zero byte and five letters, so a copy that stops at
    // the zero byte is noticed.
    vorbtest::WriteFile(src_ + "/file.txt", std::string("copied\0bytes", 12));
    chmod((src_ + "/file.txt").c_str(), 0640);
    const struct timespec times[2] = {{1000000000, 0}, {1200000000, 0}};
    // The times are set after writing, because writing would move the modification time to the
    // present.
    utimensat(AT_FDCWD, (src_ + "/file.txt").c_str(), times, 0);
  }
  std::string src_, dst_;
};

TEST_F(CopySrcFileToDstFolder, CopiesContentModeAndTimesReplacingAnOldFile) {
  vorbtest::WriteFile(dst_ + "/file.txt", "old");
  EXPECT_TRUE(utilCopySrcFileToDstFolder(src_ + "/file.txt", dst_));
  std::string copy = dst_ + "/file.txt";
  EXPECT_EQ(vorbtest::ReadFile(copy), std::string("copied\0bytes", 12));
  EXPECT_EQ(ModeOf(copy), 0640);
  struct stat info;
  ASSERT_EQ(stat(copy.c_str(), &info), 0);
  // The second entry of times is the modification time; the access time is not compared.
  EXPECT_EQ(info.st_mtim.tv_sec, 1200000000);
}

TEST_F(CopySrcFileToDstFolder, EachFailureHasItsFatalLine) {
  nativetest::MakeFolder(src_ + "/folder");
  vorbtest::WriteFile(dst_ + "/notAFolder", "x");
  nativetest::MakeFolder(dst_ + "/file.txt");  // a folder where the copy goes
  nativetest::LogCapture log;
  EXPECT_FALSE(utilCopySrcFileToDstFolder(src_ + "/missing", dst_));
  EXPECT_FALSE(utilCopySrcFileToDstFolder(src_ + "/folder", dst_));
  EXPECT_FALSE(utilCopySrcFileToDstFolder(src_ + "/file.txt", dst_ + "/notAFolder"));
  EXPECT_FALSE(utilCopySrcFileToDstFolder(src_ + "/file.txt", dst_));
  EXPECT_EQ(log.NativeLines(),
            (std::vector<std::string>{
                "FATAL Error Src file (" + src_ + "/missing) does not exits.",
                "FATAL Error Src file (" + src_ + "/folder) does not exits.",
                "FATAL Error Failed to copy src file to dst (" + dst_ +
                    "/notAFolder) ... either dst does not exits or not a folder.",
                "FATAL Error Failed to copy. Error(File exists). Src file (" + src_ +
                    "/file.txt) to dst file(" + dst_ + "/file.txt).",
            }));
  EXPECT_TRUE(nativetest::IsFolder(dst_ + "/file.txt"));
}

TEST(FlushFileBuffers, DoesNothingAndSucceeds) {
  EXPECT_TRUE(utilFlushFileBuffers("/nonexistent/file"));
}

}  // namespace
