/*
 * Checks FileUtils against real files in a temporary folder that each fixture object makes for
 * itself, from path texts through listings, files and copies to volumes, an external copying tool
 * and the desktop. Results are read back with plain system calls or the vorbtest probes, and log
 * lines through a capture that must exist before the call it watches. What belongs to the whole
 * process, such as the umask, the working directory or the user, is changed in a child, whose exit
 * status tells which step failed. Settings are overridden instead and reset in TearDown.
 */
#include <gtest/gtest.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "tests/support/CaseName.h"
#include "tests/support/DesktopFakes.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"
#include "tests/utils/UtilityLogCapture.h"
#include "utils/files/FileUtils.h"

using VORBUtils::FileUtils;

namespace {

using vorbtest::Exists;
using vorbtest::IsFolderItself;
using vorbtest::ModeOf;

// A folder's entries come in no fixed order, so listings are compared sorted. The parameter is a
// copy; the caller's list keeps its order for checks on the order itself.
std::vector<std::string> Sorted(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  return paths;
}

// The capture holds exactly one line, from FileUtils, with this level and text.
void ExpectOneLine(const vorbtest::UtilityLogCapture& log, int level, const std::string& message) {
  // The count is asserted before the first line is used, so an empty capture ends this helper
  // instead of reading past the list. The calling test goes on either way.
  const std::vector<vorbtest::LogLine> lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, level);
  EXPECT_EQ(lines[0].module, "VORBUtils");
  EXPECT_EQ(lines[0].component, "FileUtils");
  EXPECT_EQ(lines[0].text1, "");
  EXPECT_EQ(lines[0].text2, "");
  EXPECT_EQ(lines[0].message, message);
}

// A fresh temporary folder per test.
class FileUtilsTest : public ::testing::Test {
 protected:
  std::string At(const std::string& relative) const { return dir_ + "/" + relative; }
  // Makes one level only: parents must be made first.
  void MakeFolder(const std::string& relative) const {
    ASSERT_EQ(mkdir(At(relative).c_str(), 0755), 0);
  }
  void MakeFile(const std::string& relative, const std::string& content = "") const {
    vorbtest::WriteFile(At(relative), content);
  }
  // Lets a child that dropped to nobody reach the folder and make entries in it.
  void OpenToNobody() const {
    // 0711 lets another user pass through the root folder without listing it; 0777 below lets that
    // user create entries in the test's own folder.
    ASSERT_EQ(chmod(vorbtest::TestRoot().c_str(), 0711), 0);
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
  }

  const std::string dir_ = vorbtest::MakeTempDir("files");
};

// --- Path texts ------------------------------------------------------------

// One operation on a path text: it gets the input in `text` and, for
// AppendPath the component, for GetFileNameFromPath the name's earlier value.
struct PathCase {
  const char* operation;
  // The text is both input and output: after the call it is compared with expected, also where the
  // operation fails.
  std::function<bool(std::string& text, const std::string& argument)> apply;
  const char* input;
  // Empty and unused for removeSeparator and parent, which take a path alone.
  const char* argument;
  bool result;
  const char* expected;
};

// Lets GoogleTest print a readable case on failure; a std::function has no printable value.
std::ostream& operator<<(std::ostream& out, const PathCase& c) {
  return out << c.operation << "('" << c.input << "', '" << c.argument << "')";
}

class PathTexts : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathTexts, FollowTheirRules) {
  const PathCase& c = GetParam();
  std::string text = c.input;
  EXPECT_EQ(c.apply(text, c.argument), c.result);
  EXPECT_EQ(text, c.expected);
}

// This and the next three bring operations with different parameters to the one signature the
// table needs.
const auto Append = [](std::string& path, const std::string& component) {
  return FileUtils::AppendPath(path, component, nullptr);
};
const auto RemoveSeparator = [](std::string& path, const std::string&) {
  return FileUtils::RemoveSeparatorAtEnd(path);
};
const auto Parent = [](std::string& path, const std::string&) {
  return FileUtils::GetParentDirectory(path);
};
// Leaves the name in `text`.
const auto FileName = [](std::string& text, const std::string& earlierName) {
  // Moves the name into the text, so the table can compare one string for all operations. A call
  // that succeeds without writing the name therefore shows the earlier value.
  std::string name = earlierName;
  bool result = FileUtils::GetFileNameFromPath(text, name, nullptr);
  text = name;
  return result;
};

// Appending puts exactly one separator at the joint, so "a/" and "//b" give "a/b", but leaves the
// component's own end alone. Removing separators empties "/" altogether, while the parent of "/"
// stays "/". A file name without any separator counts as success yet writes nothing, hence "old"
// for "b.txt"; "/a/" has an empty name, and that is written.
INSTANTIATE_TEST_SUITE_P(
    Table, PathTexts,
    ::testing::Values(PathCase{"append", Append, "a", "b", true, "a/b"},
                      PathCase{"append", Append, "a/", "b", true, "a/b"},
                      PathCase{"append", Append, "a", "/b", true, "a/b"},
                      PathCase{"append", Append, "a/", "//b", true, "a/b"},
                      PathCase{"append", Append, "a", "/", true, "a/"},
                      PathCase{"append", Append, "/", "x", true, "/x"},
                      PathCase{"append", Append, "a", "b/c/", true, "a/b/c/"},
                      PathCase{"append", Append, "", "x", false, ""},
                      PathCase{"append", Append, "a", "", false, "a"},
                      PathCase{"removeSeparator", RemoveSeparator, "/a/b//", "", true, "/a/b"},
                      PathCase{"removeSeparator", RemoveSeparator, "/", "", true, ""},
                      PathCase{"removeSeparator", RemoveSeparator, "///", "", true, ""},
                      PathCase{"removeSeparator", RemoveSeparator, "a", "", true, "a"},
                      PathCase{"removeSeparator", RemoveSeparator, "a//b", "", true, "a//b"},
                      PathCase{"removeSeparator", RemoveSeparator, "", "", false, ""},
                      PathCase{"parent", Parent, "/a/b", "", true, "/a"},
                      PathCase{"parent", Parent, "/a", "", true, "/"},
                      PathCase{"parent", Parent, "a", "", true, "."},
                      PathCase{"parent", Parent, "a/b/", "", true, "a"},
                      PathCase{"parent", Parent, "/", "", true, "/"},
                      PathCase{"parent", Parent, "/a//b//", "", true, "/a"},
                      PathCase{"parent", Parent, "", "", false, ""},
                      PathCase{"fileName", FileName, "/a/b.txt", "old", true, "b.txt"},
                      PathCase{"fileName", FileName, "b.txt", "old", true, "old"},
                      PathCase{"fileName", FileName, "/a/", "old", true, ""},
                      PathCase{"fileName", FileName, "/", "old", true, ""},
                      PathCase{"fileName", FileName, "", "old", true, "old"}),
    [](const ::testing::TestParamInfo<PathCase>& info) {
      // Test names must be unique, and operations repeat, so the index is part of the name.
      return vorbtest::CaseName(info.param.operation, info.index);
    });

// Dots are resolved in absolute paths only: "/a/./b/../c//" becomes "/a/c", while "a/../b" stays
// as it is. A leading tilde becomes the home folder, separators at the end go, and an empty path
// still counts as success.
TEST(FileUtilsOSPath, TurnsBackslashesIntoSeparatorsAndStandardises) {
  const std::string home = vorbtest::TestHome();
  struct Case {
    std::string input;
    std::string expected;
  };
  for (const Case& c : {Case{"C:\\a\\b\\", "C:/a/b"}, Case{"/a\\.\\b/../c//", "/a/c"},
                        Case{"~\\Library\\Logs", home + "/Library/Logs"},
                        Case{"a\\..\\b", "a/../b"}, Case{"", ""}}) {
    std::string path = c.input;
    EXPECT_TRUE(FileUtils::ConvertPathToOSPath(path));
    EXPECT_EQ(path, c.expected) << c.input;
  }
}

// --- Items on disk ---------------------------------------------------------

TEST_F(FileUtilsTest, AbsolutePathResolvesLinksAndDots) {
  MakeFolder("real");
  ASSERT_EQ(symlink(At("real").c_str(), At("link").c_str()), 0);
  std::string absolute;
  // The link leads to real, whose parent is the test's folder, and from there back to real.
  ASSERT_TRUE(FileUtils::getAbsoluteFilePath(At("link/../real/."), absolute));
  std::string expected;
  // The expected value is resolved the same way, because the temporary folder may itself be
  // reached through a link.
  ASSERT_TRUE(FileUtils::getAbsoluteFilePath(At("real"), expected));
  EXPECT_EQ(absolute, expected);
  EXPECT_EQ(expected.front(), '/');

  // On failure the output is written too: it holds the unresolved input, not the value of the
  // earlier call.
  EXPECT_FALSE(FileUtils::getAbsoluteFilePath(At("missing/x"), absolute));
  EXPECT_EQ(absolute, At("missing/x"));
}

// A link to a folder counts as a folder, and a link to nothing counts as absent.
TEST_F(FileUtilsTest, PathExistsFollowsLinks) {
  MakeFile("file");
  MakeFolder("folder");
  ASSERT_EQ(symlink(At("folder").c_str(), At("folderLink").c_str()), 0);
  ASSERT_EQ(symlink(At("missing").c_str(), At("dangling").c_str()), 0);
  struct Expectation {
    const char* name;
    bool exists;
    bool isDirectory;
  };
  for (const Expectation& e :
       {Expectation{"file", true, false}, Expectation{"folder", true, true},
        Expectation{"folderLink", true, true}, Expectation{"dangling", false, false},
        Expectation{"missing", false, false}}) {
    // Starts as the opposite of the expected value, so the call has to write it even for a path
    // that does not exist.
    bool isDirectory = !e.isDirectory;
    EXPECT_EQ(FileUtils::PathExists(At(e.name), isDirectory, nullptr), e.exists) << e.name;
    EXPECT_EQ(isDirectory, e.isDirectory) << e.name;
    EXPECT_EQ(FileUtils::PathExists(At(e.name), nullptr), e.exists) << e.name;
  }
}

// A folder holding just .DS_Store counts as empty; another hidden file does not. A file, an absent
// path and an empty path also give false, so false alone does not prove that a folder has
// contents.
TEST_F(FileUtilsTest, FolderIsEmptyWithNothingOrOnlyDsStore) {
  MakeFolder("empty");
  MakeFolder("store");
  MakeFile("store/.DS_Store");
  MakeFolder("storeAndMore");
  MakeFile("storeAndMore/.DS_Store");
  MakeFile("storeAndMore/x");
  MakeFolder("hidden");
  MakeFile("hidden/.other");
  MakeFile("file");
  EXPECT_TRUE(FileUtils::isDirectoryEmpty(At("empty")));
  EXPECT_TRUE(FileUtils::isDirectoryEmpty(At("store")));
  EXPECT_FALSE(FileUtils::isDirectoryEmpty(At("storeAndMore")));
  EXPECT_FALSE(FileUtils::isDirectoryEmpty(At("hidden")));
  EXPECT_FALSE(FileUtils::isDirectoryEmpty(At("file")));
  EXPECT_FALSE(FileUtils::isDirectoryEmpty(At("missing")));
  EXPECT_FALSE(FileUtils::isDirectoryEmpty(""));
}

TEST_F(FileUtilsTest, FileSizeIsTheItemsOwnSize) {
  MakeFile("hundred", std::string(100, 'x'));
  // The target text is relative and 7 characters long, and that length is the link's own size.
  ASSERT_EQ(symlink("hundred", At("link").c_str()), 0);
  uint64_t size = 7;
  EXPECT_TRUE(FileUtils::GetFileSize(At("hundred"), size));
  EXPECT_EQ(size, 100u);
  EXPECT_TRUE(FileUtils::GetFileSize(At("link"), size));
  EXPECT_EQ(size, std::string("hundred").size()) << "a link is not followed";
  // Set again so that the 0 expected below must come from the failing call.
  size = 7;
  EXPECT_FALSE(FileUtils::GetFileSize(At("missing"), size));
  EXPECT_EQ(size, 0u);
}

// --- Creating folders ------------------------------------------------------

TEST_F(FileUtilsTest, CreateDirectoryMakesMissingParents) {
  MakeFolder("a");
  // Two levels are absent here, b and c, and one call makes both.
  EXPECT_TRUE(FileUtils::CreateDirectoryAtPath(At("a/b/c"), false, nullptr));
  EXPECT_TRUE(IsFolderItself(At("a/b")));
  EXPECT_TRUE(IsFolderItself(At("a/b/c")));
  EXPECT_TRUE(FileUtils::CreateDirectoryAtPath(At("a/b/c"), false, nullptr))
      << "an existing folder is fine";
}

// The file blocks the path as its last part and also in the middle; an empty path is refused as
// well.
TEST_F(FileUtilsTest, CreateDirectoryRefusesAFileInTheWay) {
  MakeFile("file");
  EXPECT_FALSE(FileUtils::CreateDirectoryAtPath(At("file"), false, nullptr));
  EXPECT_FALSE(FileUtils::CreateDirectoryAtPath(At("file/sub"), false, nullptr));
  EXPECT_FALSE(FileUtils::CreateDirectoryAtPath("", false, nullptr));
}

TEST_F(FileUtilsTest, CreateDirectoryLeavesTheUmaskAloneWithoutInheritOwner) {
  const std::string path = At("x/y");
  // The umask belongs to the whole process, so it is changed in a child. A folder asked for with
  // 0777 comes out as 0777 & ~077 = 0700. Status 1 stands for a failed call, 2 for a wrong mode.
  int status = vorbtest::RunInChild([&] {
    umask(077);
    if (!FileUtils::CreateDirectoryAtPath(path, false, nullptr)) return 1;
    return ModeOf(path) == 0700 ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(FileUtilsTest, CreateDirectoryWithInheritOwnerSetsModeAndParentsOwner) {
  // Only root may give a folder away to another owner.
  if (geteuid() != 0) GTEST_SKIP() << "handing a folder to another owner needs root";
  // The top folder belongs to another user; every new folder below it gets
  // that owner and exactly 0775, whatever the umask.
  const uid_t otherUid = 4242;
  const gid_t otherGid = 4343;
  // The ids need no account behind them: chown takes any number. The owner passes from owned to b,
  // and from b to c.
  MakeFolder("owned");
  ASSERT_EQ(chown(At("owned").c_str(), otherUid, otherGid), 0);
  const std::string path = At("owned/b/c");
  int status = vorbtest::RunInChild([&] {
    // Would reduce new folders to 0700, so the 0775 below proves that the mode is set explicitly
    // after creation.
    umask(077);
    return FileUtils::CreateDirectoryAtPath(path, true, nullptr) ? 0 : 1;
  });
  ASSERT_EQ(status, 0);
  for (const std::string& folder : {At("owned/b"), At("owned/b/c")}) {
    // Reads the entry itself and does not follow a link.
    struct stat info;
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0775u) << folder;
    EXPECT_EQ(info.st_uid, otherUid) << folder;
    EXPECT_EQ(info.st_gid, otherGid) << folder;
  }

  // A parent named through a link hands on no owner.
  ASSERT_EQ(symlink(At("owned").c_str(), At("viaLink").c_str()), 0);
  ASSERT_TRUE(FileUtils::CreateDirectoryAtPath(At("viaLink/d"), true, nullptr));
  struct stat info;
  ASSERT_EQ(lstat(At("owned/d").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0775u);
  EXPECT_EQ(info.st_uid, geteuid());
}

TEST_F(FileUtilsTest, CreateDirectoryWithInheritOwnerSetsTheModeAlsoWhereTheUmaskTookEverything) {
  // Must come before the child gives up its rights; afterwards it could not open the folders to
  // itself.
  OpenToNobody();
  const std::string path = At("x/y");
  int status = vorbtest::RunAsNobody([&] {
    // New folders start with no permission at all, so y can be made only if x gets its mode before
    // the next level is tried. Root would pass regardless of permissions, which is why this runs
    // as nobody.
    umask(0777);
    if (!FileUtils::CreateDirectoryAtPath(path, true, nullptr)) return 1;
    return ModeOf(At("x")) == 0775 && ModeOf(path) == 0775 ? 0 : 2;
  });
  // An exit status has 8 bits, so -2 can also arrive as 254.
  if (status == -2 || status == 254) GTEST_SKIP() << "no user nobody to drop to";
  EXPECT_EQ(status, 0);
}

// --- Listings --------------------------------------------------------------

class FolderListing : public FileUtilsTest {
 protected:
  // folder/f, folder/d/g.txt, folder/notes.txt/inner, folder/.txt, folder/x.TXT, folder/a.txt
  void SetUp() override {
    MakeFile("f");
    // Each entry serves a border case: notes.txt is a folder that looks like a text file, .txt has
    // nothing before its extension, and x.TXT differs only in case.
    MakeFolder("d");
    MakeFile("d/g.txt");
    MakeFolder("notes.txt");
    MakeFile("notes.txt/inner");
    MakeFile(".txt");
    MakeFile("x.TXT");
    MakeFile("a.txt");
  }
};

// The folders d and notes.txt are left out of a flat listing, although the recursive one includes
// folders.
TEST_F(FolderListing, FlatListingHoldsTheTopLevelFilesOnly) {
  std::vector<std::string> paths{"earlier"};
  EXPECT_TRUE(FileUtils::GetFilePathsAtPath(dir_, paths, false, nullptr));
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), "earlier") << "the list is appended to";
  // Full paths start with a slash, which sorts before letters, so "earlier" ends up last here.
  EXPECT_EQ(Sorted(paths),
            (std::vector<std::string>{At(".txt"), At("a.txt"), At("f"), At("x.TXT"), "earlier"}));
}

// Folders are entries of their own here, next to what they contain.
TEST_F(FolderListing, RecursiveListingHoldsEveryEntryDepthFirst) {
  std::vector<std::string> paths;
  EXPECT_TRUE(FileUtils::GetFilePathsAtPath(dir_, paths, true, nullptr));
  EXPECT_EQ(Sorted(paths),
            (std::vector<std::string>{At(".txt"), At("a.txt"), At("d"), At("d/g.txt"), At("f"),
                                      At("notes.txt"), At("notes.txt/inner"), At("x.TXT")}));
  // Looks in the unsorted list, since the order itself is under test. The comparison above has
  // already proved that every path is present, so the end of the list is not returned.
  auto position = [&](const std::string& path) {
    return std::find(paths.begin(), paths.end(), path);
  };
  EXPECT_LT(position(At("d")), position(At("d/g.txt"))) << "a folder comes before its contents";
  EXPECT_LT(position(At("notes.txt")), position(At("notes.txt/inner")));
}

// A separator at the end of the folder must not be doubled in the paths, as in "d//g.txt".
TEST_F(FolderListing, ListingOfAFolderGivenWithTrailingSeparatorHasSingleSeparators) {
  std::vector<std::string> paths;
  EXPECT_TRUE(FileUtils::GetFilePathsAtPath(dir_ + "/d/", paths, true, nullptr));
  EXPECT_EQ(paths, (std::vector<std::string>{At("d/g.txt")}));
}

// The dot in front of the extension is optional. The file .txt does not match because nothing
// precedes its extension, and x.TXT fails on case. The flat search leaves out the folder
// notes.txt, the recursive one lists it.
TEST_F(FolderListing, ExtensionListingMatchesTheSuffixCaseSensitively) {
  for (const char* extension : {"txt", ".txt"}) {
    std::vector<std::string> flat;
    EXPECT_TRUE(FileUtils::GetFilePathsWithExtensionAtPath(dir_, extension, flat, false, nullptr));
    EXPECT_EQ(flat, std::vector<std::string>{At("a.txt")}) << extension;

    std::vector<std::string> deep;
    EXPECT_TRUE(FileUtils::GetFilePathsWithExtensionAtPath(dir_, extension, deep, true, nullptr));
    EXPECT_EQ(Sorted(deep), (std::vector<std::string>{At("a.txt"), At("d/g.txt"), At("notes.txt")}))
        << extension;
  }
}

// The link appears as an entry, but g.txt is not listed a second time below it. Entering links
// could also lead a search round in circles.
TEST_F(FolderListing, LinksAreListedButNotEntered) {
  ASSERT_EQ(symlink(At("d").c_str(), At("link").c_str()), 0);
  std::vector<std::string> paths;
  FileUtils::GetFilePathsAtPath(dir_, paths, true, nullptr);
  EXPECT_NE(std::find(paths.begin(), paths.end(), At("link")), paths.end());
  EXPECT_EQ(std::find(paths.begin(), paths.end(), At("link/g.txt")), paths.end());
}

// An absent folder counts as success in both listings, so a caller sees it only by the list not
// growing.
TEST_F(FileUtilsTest, ListingOfAMissingFolderAddsNothing) {
  std::vector<std::string> paths{"earlier"};
  EXPECT_TRUE(FileUtils::GetFilePathsAtPath(At("missing"), paths, true, nullptr));
  EXPECT_TRUE(
      FileUtils::GetFilePathsWithExtensionAtPath(At("missing"), "txt", paths, false, nullptr));
  EXPECT_EQ(paths, std::vector<std::string>{"earlier"});
}

// --- Files -----------------------------------------------------------------

TEST_F(FileUtilsTest, CreateFileWritesAndReplacesWholeContent) {
  // The length is given because a plain literal would end at its NUL: 5 letters, the NUL and 8
  // more characters make 14.
  const std::string content("bytes\0with NUL", 14);
  ASSERT_TRUE(FileUtils::CreateFileWithContentAtPath(At("out"), content, nullptr));
  EXPECT_EQ(vorbtest::ReadFile(At("out")), content);
  // Shorter than before, so any remainder of the old content would show.
  ASSERT_TRUE(FileUtils::CreateFileWithContentAtPath(At("out"), "short", nullptr));
  EXPECT_EQ(vorbtest::ReadFile(At("out")), "short");
  // The recursive listing includes hidden names, so a temporary file left beside the target would
  // appear here.
  std::vector<std::string> left;
  FileUtils::GetFilePathsAtPath(dir_, left, true, nullptr);
  EXPECT_EQ(left, std::vector<std::string>{At("out")}) << "nothing is left aside";
}

// The parent folder is not created for the caller, unlike when copying a file.
TEST_F(FileUtilsTest, CreateFileFailsWithoutItsFolderOrPath) {
  EXPECT_FALSE(FileUtils::CreateFileWithContentAtPath(At("missing/out"), "x", nullptr));
  EXPECT_FALSE(FileUtils::CreateFileWithContentAtPath("", "x", nullptr));
}

// Text is taken as UTF-8 if it is valid, otherwise as UTF-16. A byte order mark selects the byte
// order, and without one the bytes are read as big-endian.
TEST_F(FileUtilsTest, TextLoaderReadsUtf8ElseUtf16) {
  using std::string_literals::operator""s;
  struct Case {
    const char* name;
    std::string bytes;
    bool result;
    std::string text;
  };
  // The s suffix keeps embedded NULs. FC is no valid UTF-8, which forces the second attempt; in
  // UTF-16 it is the letter that UTF-8 writes as C3 BC. The last case has one odd byte after its
  // mark and fits neither, so the old text stays.
  for (const Case& c : {Case{"utf8", "gr\xC3\xBC\xC3\x9F\0e"s, true, "gr\xC3\xBC\xC3\x9F\0e"s},
                        Case{"empty", "", true, ""},
                        Case{"utf16LittleEndian", "\xFF\xFEh\0\xFC\0"s, true, "h\xC3\xBC"},
                        Case{"utf16BigEndian", "\0h\0\xFC"s, true, "h\xC3\xBC"},
                        Case{"neither", "\xFF\xFE\x41"s, false, "old"}}) {
    MakeFile(c.name, c.bytes);
    std::string content = "old";
    EXPECT_EQ(FileUtils::LoadContentOfFileAtPath(At(c.name), content, nullptr), c.result) << c.name;
    EXPECT_EQ(content, c.text) << c.name;
  }
  MakeFolder("folder");
  std::string content = "old";
  EXPECT_FALSE(FileUtils::LoadContentOfFileAtPath(At("folder"), content, nullptr));
  EXPECT_FALSE(FileUtils::LoadContentOfFileAtPath(At("missing"), content, nullptr));
  EXPECT_EQ(content, "old");
}

// At most the given number of bytes is read, and a limit of 0 succeeds with nothing. Unlike the
// text loader, this one empties its output on failure, as the rows for an absent file and a folder
// show.
TEST_F(FileUtilsTest, ByteLoaderReadsAtMostMaxBytes) {
  std::string hundred;
  // Repeating digits make the position visible: the first ten bytes are "0123456789", so a read
  // from elsewhere or of another length is noticed.
  for (int i = 0; i < 100; ++i) hundred += static_cast<char>('0' + i % 10);
  MakeFile("hundred", hundred);
  MakeFile("empty");
  MakeFolder("folder");
  struct Case {
    const char* name;
    unsigned long maxBytes;
    bool result;
    std::string expected;
  };
  for (const Case& c :
       {Case{"hundred", 10, true, hundred.substr(0, 10)}, Case{"hundred", 1000, true, hundred},
        Case{"hundred", 0, true, ""}, Case{"empty", 10, true, ""}, Case{"missing", 10, false, ""},
        Case{"folder", 10, false, ""}}) {
    std::vector<char> content{'o', 'l', 'd'};
    EXPECT_EQ(FileUtils::LoadContentOfFileAtPath(At(c.name), c.maxBytes, content, nullptr),
              c.result)
        << c.name;
    EXPECT_EQ(std::string(content.begin(), content.end()), c.expected)
        << c.name << " " << c.maxBytes;
  }
}

// The goal is that nothing is there afterwards, so an absent path succeeds. An empty folder is
// removed as well, but one with contents is refused and stays whole.
TEST_F(FileUtilsTest, DeleteFileCountsAnAbsentFileAsDeleted) {
  MakeFile("file");
  MakeFolder("empty");
  MakeFolder("full");
  MakeFile("full/x");
  EXPECT_TRUE(FileUtils::DeleteFileAtPath(At("missing"), false, nullptr));
  EXPECT_TRUE(FileUtils::DeleteFileAtPath(At("file"), false, nullptr));
  EXPECT_FALSE(Exists(At("file")));
  EXPECT_TRUE(FileUtils::DeleteFileAtPath(At("empty"), false, nullptr));
  EXPECT_FALSE(Exists(At("empty")));
  EXPECT_FALSE(FileUtils::DeleteFileAtPath(At("full"), false, nullptr));
  EXPECT_TRUE(Exists(At("full/x")));
}

// --- Deleting, renaming and copying ---------------------------------------

TEST_F(FileUtilsTest, DeleteDirectoryKeepsAFullFolderUnlessRecursive) {
  MakeFolder("tree");
  MakeFile("tree/x");
  vorbtest::UtilityLogCapture log;
  std::string text;
  // The last argument asks for a line on success. This failure stays silent even with it set.
  EXPECT_FALSE(FileUtils::DeleteDirectoryAtPath(At("tree"), text, false, false, nullptr, true));
  EXPECT_TRUE(Exists(At("tree/x")));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(FileUtilsTest, DeleteDirectoryRecursiveRemovesEverythingButNotWhatLinksPointTo) {
  MakeFolder("outside");
  MakeFile("outside/kept");
  MakeFolder("tree");
  MakeFolder("tree/a");
  MakeFolder("tree/a/b");
  MakeFile("tree/a/b/c", "x");
  MakeFile("tree/.hidden");
  // The link points out of the tree. Only the link itself may go; following it would delete
  // outside/kept.
  ASSERT_EQ(symlink(At("outside").c_str(), At("tree/a/link").c_str()), 0);
  vorbtest::UtilityLogCapture log;
  std::string text;
  EXPECT_TRUE(FileUtils::DeleteDirectoryAtPath(At("tree"), text, true, false, nullptr, false));
  EXPECT_FALSE(Exists(At("tree")));
  EXPECT_TRUE(Exists(At("outside/kept")));
  EXPECT_TRUE(log.lines().empty()) << "success is logged only when asked";
}

TEST_F(FileUtilsTest, DeleteDirectoryLogsSuccessWhenAsked) {
  MakeFolder("empty");
  MakeFolder("full");
  MakeFile("full/x");
  std::string text;
  {
    // Each block has its own capture, since ExpectOneLine demands exactly one line in it.
    vorbtest::UtilityLogCapture log;
    EXPECT_TRUE(FileUtils::DeleteDirectoryAtPath(At("empty"), text, false, false, nullptr, true));
    ExpectOneLine(log, 30,
                  "Successfully deleted directory from path: " + At("empty") + ". Recursive: 0");
  }
  {
    vorbtest::UtilityLogCapture log;
    EXPECT_TRUE(FileUtils::DeleteDirectoryAtPath(At("full"), text, true, false, nullptr, true));
    ExpectOneLine(log, 30,
                  "Successfully deleted directory from path: " + At("full") + ". Recursive: 1");
  }
}

TEST_F(FileUtilsTest, DeleteDirectoryLogsAFailedRemoval) {
  vorbtest::UtilityLogCapture log;
  std::string text;
  // An empty path fails without a line, so the same capture can serve the next call, which must
  // log exactly one.
  EXPECT_FALSE(FileUtils::DeleteDirectoryAtPath("", text, true, false, nullptr, true));
  EXPECT_TRUE(log.lines().empty());
  EXPECT_FALSE(FileUtils::DeleteDirectoryAtPath(At("missing"), text, true, false, nullptr, true));
  ExpectOneLine(log, 40, "Failed to remove file. Error: No such file or directory");
}

TEST_F(FileUtilsTest, DeleteDirectoryReportsAFolderItMayNotEmpty) {
  MakeFolder("locked");
  MakeFile("locked/x");
  // Removing an entry needs write permission on its folder, so 0555 protects x. The file has to be
  // made before this. Root is not held back by the mode, hence the child that runs as nobody.
  ASSERT_EQ(chmod(At("locked").c_str(), 0555), 0);
  OpenToNobody();
  const std::string path = At("locked");
  int status = vorbtest::RunAsNobody([&] {
    // The capture must live in the child, where the line is logged; one in the parent would not
    // see it.
    vorbtest::UtilityLogCapture log;
    std::string text;
    if (FileUtils::DeleteDirectoryAtPath(path, text, true, false, nullptr, false)) return 1;
    if (log.lines().size() != 1) return 2;
    return log.lines()[0].message == "Failed to remove file. Error: Permission denied" ? 0 : 3;
  });
  if (status == -2 || status == 254) GTEST_SKIP() << "no user nobody to drop to";
  EXPECT_EQ(status, 0);
  // Checked by the parent, which may look into the folder whatever the child's rights were.
  EXPECT_TRUE(Exists(At("locked/x")));
}

TEST_F(FileUtilsTest, RenameMovesOrLogsTheFailure) {
  MakeFile("from", "x");
  vorbtest::UtilityLogCapture log;
  EXPECT_TRUE(FileUtils::RenamePathToPath(At("from"), At("to"), false, nullptr));
  EXPECT_EQ(vorbtest::ReadFile(At("to")), "x");
  EXPECT_TRUE(log.lines().empty());
  // The first call moved the file away, so the same source now gives error 2, whose number and
  // text both stand in the line.
  EXPECT_FALSE(FileUtils::RenamePathToPath(At("from"), At("again"), false, nullptr));
  ExpectOneLine(log, 50,
                "Failed to rename Error code (2:No such file or directory) the directory from " +
                    At("from") + " to " + At("again") + ".");
}

TEST_F(FileUtilsTest, CopyMakesTheDestinationsFolder) {
  MakeFile("source", "content");
  // The mode travels with the content, so the copy in the newly made folders must show 0640 too.
  ASSERT_EQ(chmod(At("source").c_str(), 0640), 0);
  EXPECT_TRUE(FileUtils::CopyFileFromSourceToDestination(At("source"), At("new/deep/copy"), false,
                                                         false, false, nullptr));
  EXPECT_EQ(vorbtest::ReadFile(At("new/deep/copy")), "content");
  EXPECT_EQ(ModeOf(At("new/deep/copy")), 0640u);
}

TEST_F(FileUtilsTest, CopyOverwritesOnlyWhenAsked) {
  MakeFile("source", "new");
  MakeFile("destination", "old");
  {
    vorbtest::UtilityLogCapture log;
    // Without permission to overwrite, an existing destination makes the copy fail, and its
    // content stays.
    EXPECT_FALSE(FileUtils::CopyFileFromSourceToDestination(At("source"), At("destination"), false,
                                                            false, false, nullptr));
    ExpectOneLine(log, 50,
                  "Error Failed to copy src file '" + At("source") + "' to dst file '" +
                      At("destination") + "'.");
    EXPECT_EQ(vorbtest::ReadFile(At("destination")), "old");
  }
  vorbtest::UtilityLogCapture log;
  EXPECT_TRUE(FileUtils::CopyFileFromSourceToDestination(At("source"), At("destination"), true,
                                                         false, false, nullptr));
  EXPECT_EQ(vorbtest::ReadFile(At("destination")), "new");
  EXPECT_TRUE(log.lines().empty());
}

// Overwriting starts by deleting the destination, and a folder with contents cannot be deleted
// that way. The copy is not tried then, and the line names the deletion as the cause.
TEST_F(FileUtilsTest, CopyLogsADestinationItCannotDelete) {
  MakeFile("source", "new");
  MakeFolder("destination");
  MakeFile("destination/x");
  vorbtest::UtilityLogCapture log;
  EXPECT_FALSE(FileUtils::CopyFileFromSourceToDestination(At("source"), At("destination"), true,
                                                          false, false, nullptr));
  ExpectOneLine(log, 50, "Unable to delete destination file '" + At("destination") + "'.");
  EXPECT_TRUE(Exists(At("destination/x")));
}

TEST_F(FileUtilsTest, CopyTakesAFolderWithEverythingBelowIt) {
  MakeFolder("tree");
  MakeFolder("tree/sub");
  MakeFile("tree/sub/file", "deep");
  ASSERT_EQ(chmod(At("tree/sub").c_str(), 0750), 0);
  // The target is relative, so the copied link leads to the copy's own file and not back into the
  // source.
  ASSERT_EQ(symlink("sub/file", At("tree/link").c_str()), 0);
  EXPECT_TRUE(FileUtils::CopyFileFromSourceToDestination(At("tree"), At("copy"), true, false, false,
                                                         nullptr));
  EXPECT_EQ(vorbtest::ReadFile(At("copy/sub/file")), "deep");
  EXPECT_EQ(ModeOf(At("copy/sub")), 0750u);
  // readlink writes no NUL at the end; the zeroed buffer and the size reduced by one provide it.
  char target[64] = {};
  ASSERT_GT(readlink(At("copy/link").c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "sub/file") << "a link is copied as a link";

  // Created after the first copy, so it counts the lines of the second one alone.
  vorbtest::UtilityLogCapture log;
  EXPECT_FALSE(FileUtils::CopyFileFromSourceToDestination(At("tree"), At("copy"), true, false,
                                                          false, nullptr))
      << "a folder is never overwritten";
  EXPECT_EQ(log.lines().size(), 1u);
}

// Copying into itself would go on finding what it has just written. The check must hold for a
// direct child, for a destination whose folder does not exist yet, and for a path that enters the
// tree through a link and so does not start with the source's text.
TEST_F(FileUtilsTest, CopyOfAFolderIntoItselfFailsWithoutCopying) {
  MakeFolder("tree");
  MakeFolder("tree/sub");
  MakeFile("tree/file", "x");
  ASSERT_EQ(symlink(At("tree/sub").c_str(), At("subLink").c_str()), 0);
  for (const std::string& destination :
       {At("tree/copy"), At("tree/sub/deeper/copy"), At("subLink/copy")}) {
    vorbtest::UtilityLogCapture log;
    EXPECT_FALSE(FileUtils::CopyFileFromSourceToDestination(At("tree"), destination, false, false,
                                                            false, nullptr))
        << destination;
    ExpectOneLine(
        log, 50,
        "Error Failed to copy src file '" + At("tree") + "' to dst file '" + destination + "'.");
    EXPECT_FALSE(Exists(destination));
  }
  // "tree2" begins with "tree" but lies beside it, so a comparison has to stop at a separator and
  // not at a mere prefix.
  EXPECT_TRUE(FileUtils::CopyFileFromSourceToDestination(At("tree"), At("tree2/copy"), false, false,
                                                         false, nullptr))
      << "a folder whose name merely starts with the source's";
}

// Overwriting is allowed here, yet an absent source gives the ordinary copy line and not the one
// about deleting.
TEST_F(FileUtilsTest, CopyOfAMissingSourceFails) {
  vorbtest::UtilityLogCapture log;
  EXPECT_FALSE(FileUtils::CopyFileFromSourceToDestination(At("missing"), At("copy"), true, false,
                                                          false, nullptr));
  ExpectOneLine(
      log, 50,
      "Error Failed to copy src file '" + At("missing") + "' to dst file '" + At("copy") + "'.");
}

// --- Volumes ---------------------------------------------------------------

// A mount table of the test's own: the root file system, a network share and
// a local disk mounted at folders below the test's temporary folder.
class FakeVolumes : public FileUtilsTest {
 protected:
  void SetUp() override {
    char resolved[PATH_MAX];
    // The table must hold resolved paths, or its entries would not match when the temporary folder
    // is reached through a link.
    ASSERT_NE(realpath(dir_.c_str(), resolved), nullptr);
    root_ = resolved;
    for (const char* folder : {"/share", "/share/sub", "/disk", "/plain"}) {
      ASSERT_EQ(mkdir((root_ + folder).c_str(), 0755), 0) << folder;
    }
    // The part before the lone dash varies in length: the share has an optional field there and
    // the disk has none. The file system type is therefore the first word after the dash, not a
    // word at a fixed position.
    vorbtest::WriteFile(root_ + "/mountinfo",
                        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                        "30 22 0:30 / " +
                            root_ +
                            "/share rw shared:5 - nfs4 server:/export rw\n"
                            "31 22 0:31 / " +
                            root_ + "/disk rw - ext4 /dev/sdb1 rw\n");
    platform::SetSetting(platform::settings::kMountinfoFile, root_ + "/mountinfo");
  }
  void TearDown() override { platform::ResetSetting(platform::settings::kMountinfoFile); }

  std::string root_;
};

// The nfs4 type decides, for the mount point and for folders below it. The plain folder has no
// entry of its own and so falls to the root file system.
TEST_F(FakeVolumes, NetworkDriveIsToldByTheFileSystemType) {
  EXPECT_TRUE(FileUtils::isPathANetworkDrive(root_ + "/share/sub"));
  EXPECT_TRUE(FileUtils::isPathANetworkDrive(root_ + "/share"));
  EXPECT_FALSE(FileUtils::isPathANetworkDrive(root_ + "/disk"));
  EXPECT_FALSE(FileUtils::isPathANetworkDrive(root_ + "/plain"));
  EXPECT_FALSE(FileUtils::isPathANetworkDrive(root_ + "/share/missing"))
      << "a missing path is no drive";
  EXPECT_FALSE(FileUtils::isPathANetworkDrive(""));
}

// The search climbs to the nearest folder that exists, here sub, and takes the mount it lies on. A
// relative or empty path is refused and the output keeps its value.
TEST_F(FakeVolumes, MountPointOfAPathThatDoesNotExistYetIsItsNearestAncestors) {
  std::string mountPoint;
  EXPECT_TRUE(FileUtils::getVolumeMountPoint(root_ + "/share/sub/not/yet", mountPoint));
  EXPECT_EQ(mountPoint, root_ + "/share");
  EXPECT_TRUE(FileUtils::getVolumeMountPoint(root_ + "/plain/x", mountPoint));
  EXPECT_EQ(mountPoint, "/");
  mountPoint = "kept";
  EXPECT_FALSE(FileUtils::getVolumeMountPoint("share/sub", mountPoint));
  EXPECT_FALSE(FileUtils::getVolumeMountPoint("", mountPoint));
  EXPECT_EQ(mountPoint, "kept");
}

// The file below /disk need not exist. The root has no last component, so its name is "/" itself.
TEST_F(FakeVolumes, VolumeNameIsTheMountPointsLastComponent) {
  struct Case {
    std::string path;
    const char* name;
  };
  for (const Case& c : {Case{root_ + "/share/sub", "share"}, Case{root_ + "/disk/new/file", "disk"},
                        Case{root_ + "/plain", "/"}}) {
    std::string name = "old";
    EXPECT_TRUE(FileUtils::GetVolumeNameOfPath(c.path, name, nullptr)) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
  std::string name = "old";
  EXPECT_FALSE(FileUtils::GetVolumeNameOfPath("", name, nullptr));
  EXPECT_FALSE(FileUtils::GetVolumeNameOfPath("relative", name, nullptr));
  EXPECT_EQ(name, "old");
}

// The setting is replaced after SetUp; TearDown resets it just the same. Without a table, a path
// that was a network drive before is none.
TEST_F(FakeVolumes, WithoutAMountTableNoVolumeIsFound) {
  platform::SetSetting(platform::settings::kMountinfoFile, root_ + "/missing");
  std::string name = "old";
  EXPECT_FALSE(FileUtils::GetVolumeNameOfPath(root_ + "/share", name, nullptr));
  EXPECT_EQ(name, "old");
  EXPECT_FALSE(FileUtils::isPathANetworkDrive(root_ + "/share"));
}

// --- The folder-copying tool -------------------------------------------------

// A stand-in for the tool that records its arguments beside itself and copies
// with cp, or fails with status 3.
class FolderCopyTool : public FileUtilsTest {
 protected:
  void InstallTool(bool succeed) {
    // The script writes one argument per line to a file named after itself. It expects an option
    // first, then source and destination as the second and third argument. With exec, the status
    // of cp becomes the status of the tool.
    vorbtest::WriteFile(tool_, std::string("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n") +
                                   (succeed ? "exec cp -R \"$2\" \"$3\"\n" : "exit 3\n"));
    // Without the execute bit the script could not be started at all.
    ASSERT_EQ(chmod(tool_.c_str(), 0755), 0);
    platform::SetSetting(platform::settings::kDittoPath, tool_);
  }
  void TearDown() override { platform::ResetSetting(platform::settings::kDittoPath); }

  // At can be used here because the base class, with its folder, is already constructed.
  const std::string tool_ = At("ditto");
};

TEST_F(FolderCopyTool, RunsTheToolWithItsArguments) {
  InstallTool(true);
  MakeFolder("source");
  MakeFile("source/file", "x");
  EXPECT_TRUE(FileUtils::utilCopySrcFolderToDstFolder(At("source"), At("copy"), false));
  EXPECT_EQ(vorbtest::ReadFile(At("copy/file")), "x");
  EXPECT_EQ(vorbtest::ReadFile(tool_ + ".args"),
            "--noqtn\n" + At("source") + "\n" + At("copy") + "\n");
}

TEST_F(FolderCopyTool, APathThatStartsWithADashReachesTheToolAsAPath) {
  InstallTool(true);
  MakeFolder("-source");
  MakeFile("-source/file", "x");
  const std::string dir = dir_;
  // Relative paths need a changed working directory, which a child can have without affecting
  // later tests. The files it writes are still there for the parent to read.
  int status = vorbtest::RunInChild([&] {
    if (chdir(dir.c_str()) != 0) return 1;
    return FileUtils::utilCopySrcFolderToDstFolder("-source", "-copy", false) ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
  // As with the disk images, "./" keeps the tool from taking the name for an option.
  EXPECT_EQ(vorbtest::ReadFile(tool_ + ".args"), "--noqtn\n./-source\n./-copy\n");
  EXPECT_EQ(vorbtest::ReadFile(At("-copy/file")), "x");
}

TEST_F(FolderCopyTool, FailsWithTheTool) {
  InstallTool(false);
  MakeFolder("source");
  EXPECT_FALSE(FileUtils::utilCopySrcFolderToDstFolder(At("source"), At("copy"), false));
  // The record proves that the failure came from the tool's status and not from a refusal
  // beforehand.
  EXPECT_TRUE(Exists(tool_ + ".args"));
}

// The source is checked before the tool is started, so a file or an absent path leaves no record.
TEST_F(FolderCopyTool, RunsNothingWithoutAFolderToCopy) {
  InstallTool(true);
  MakeFile("file");
  EXPECT_FALSE(FileUtils::utilCopySrcFolderToDstFolder(At("file"), At("copy"), false));
  EXPECT_FALSE(FileUtils::utilCopySrcFolderToDstFolder(At("missing"), At("copy"), false));
  EXPECT_FALSE(Exists(tool_ + ".args"));
}

// InstallTool is not called, so the setting is made here; TearDown resets it as for the other
// tests.
TEST_F(FolderCopyTool, FailsWithoutTheTool) {
  platform::SetSetting(platform::settings::kDittoPath, At("no-such-tool"));
  MakeFolder("source");
  EXPECT_FALSE(FileUtils::utilCopySrcFolderToDstFolder(At("source"), At("copy"), false));
  EXPECT_FALSE(Exists(At("copy")));
}

// --- Hiding and opening folders ----------------------------------------------

TEST_F(FileUtilsTest, HideAndUnhideSetTheFlagOfAnExistingFolder) {
  MakeFolder("folder");
  vorbtest::FakeFolderHider hider;
  hider.succeed = false;  // a file system without the flag changes nothing
  vorbtest::UtilityLogCapture log;
  EXPECT_TRUE(FileUtils::HideDirectoryAtPath(At("folder"), nullptr));
  EXPECT_TRUE(FileUtils::UnHideDirectoryAtPath(At("folder"), nullptr));
  // Each call is recorded as the path with the wanted state: true for hiding, false for showing
  // again. Both calls succeed although the fake reports failure.
  EXPECT_EQ(hider.calls, (std::vector<std::pair<std::string, bool>>{{At("folder"), true},
                                                                    {At("folder"), false}}));
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(FileUtilsTest, HideOpenAndUnhideRefuseAMissingFolderWithTheirLine) {
  MakeFile("file");
  vorbtest::FakeFolderHider hider;
  vorbtest::FakeDesktopOpener opener;
  using Operation = bool (*)(const std::string&, void*);
  // The three operations share a signature and one refusal line, which speaks of opening even when
  // hiding was asked for. A regular file is refused just like an absent path.
  for (Operation operation :
       {Operation{&FileUtils::HideDirectoryAtPath}, Operation{&FileUtils::UnHideDirectoryAtPath},
        Operation{&FileUtils::OpenDirectoryAtPath}}) {
    for (const std::string& path : {At("missing"), At("file")}) {
      vorbtest::UtilityLogCapture log;
      EXPECT_FALSE(operation(path, nullptr)) << path;
      ExpectOneLine(log, 40, "Directory to open not present at location '" + path + "'");
    }
  }
  // The refusal must come before the system is asked, so neither fake may have recorded a call.
  EXPECT_TRUE(hider.calls.empty());
  EXPECT_TRUE(opener.folders.empty());
}

// The desktop's failure does not reach the caller: true means only that the folder exists and the
// request was made.
TEST_F(FileUtilsTest, OpenAsksTheDesktopAndIgnoresItsAnswer) {
  MakeFolder("folder");
  vorbtest::FakeDesktopOpener opener;
  opener.succeed = false;
  EXPECT_TRUE(FileUtils::OpenDirectoryAtPath(At("folder"), nullptr));
  EXPECT_EQ(opener.folders, std::vector<std::string>{At("folder")});
}

TEST_F(FileUtilsTest, OpenGivesTheDesktopAnAbsolutePath) {
  MakeFolder("folder");
  char resolved[PATH_MAX];
  // The working directory is reported in resolved form, so the expected path must be built from
  // the resolved folder.
  ASSERT_NE(realpath(dir_.c_str(), resolved), nullptr);
  const std::string dir = resolved;
  int status = vorbtest::RunInChild([&] {
    // Made inside the child, because calls recorded there are not visible to the parent. The
    // comparison therefore also happens there and returns as a status.
    vorbtest::FakeDesktopOpener opener;
    if (chdir(dir.c_str()) != 0) return 1;
    if (!FileUtils::OpenDirectoryAtPath("folder", nullptr)) return 2;
    return opener.folders == std::vector<std::string>{dir + "/folder"} ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
}

TEST_F(FileUtilsTest, SetModeChangesTheMode) {
  MakeFile("file");
  EXPECT_TRUE(FileUtils::SetMode(At("file"), 0640));
  EXPECT_EQ(ModeOf(At("file")), 0640u);
  EXPECT_FALSE(FileUtils::SetMode(At("missing"), 0640));
  EXPECT_TRUE(FileUtils::FlushFileBuffers(At("file")));
}

// Changing the mode through a link would alter the target. The call fails instead, and the file
// keeps 0600 rather than becoming 0666.
TEST_F(FileUtilsTest, SetModeLeavesWhatALinkPointsToAlone) {
  MakeFile("file");
  ASSERT_EQ(chmod(At("file").c_str(), 0600), 0);
  ASSERT_EQ(symlink(At("file").c_str(), At("link").c_str()), 0);
  EXPECT_FALSE(FileUtils::SetMode(At("link"), 0666));
  EXPECT_EQ(ModeOf(At("file")), 0600u);
}

}  // namespace
