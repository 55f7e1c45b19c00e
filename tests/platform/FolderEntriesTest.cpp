/*
 * Checks listing everything below a folder and removing one entry by its relative path, the two
 * steps of clearing a folder from a list. The listing puts a parent before its children, so
 * removal has to go through such a list backwards. Neither step may pass through a symbolic link,
 * which is shown by files in a second folder that must stay unlisted and untouched.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/files/FolderEntries.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"

namespace {

using vorbtest::Exists;

TEST(FolderEntries, ListsRelativePathsParentsFirstWithoutFollowingLinks) {
  std::string dir = vorbtest::MakeTempDir("entries");
  std::string outside = vorbtest::MakeTempDir("outside");
  vorbtest::WriteFile(outside + "/hidden", "x");
  ASSERT_EQ(mkdir((dir + "/a").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir + "/a/b").c_str(), 0755), 0);
  vorbtest::WriteFile(dir + "/a/b/c", "x");
  vorbtest::WriteFile(dir + "/top", "x");
  ASSERT_EQ(symlink(outside.c_str(), (dir + "/a/link").c_str()), 0);

  std::vector<std::string> entries = platform::ListEntriesBelow(dir, 32);
  // The order among siblings is not fixed, so the contents are compared in a sorted copy while the
  // original keeps the order needed for the parent checks.
  std::vector<std::string> sorted = entries;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"a", "a/b", "a/b/c", "a/link", "top"}));
  // Gives an entry's position in the unsorted list; a smaller iterator means that it was listed
  // earlier.
  auto at = [&](const char* name) { return std::find(entries.begin(), entries.end(), name); };
  EXPECT_LT(at("a"), at("a/b"));
  EXPECT_LT(at("a/b"), at("a/b/c"));

  // Only "a" and "top" lie directly in the folder, hence 2.
  EXPECT_EQ(platform::ListEntriesBelow(dir, 0).size(), 2u) << "depth 0: the folder's own entries";
  EXPECT_TRUE(platform::ListEntriesBelow(dir + "/missing", 32).empty());
}

TEST(FolderEntries, RemovesAFileALinkOrAnEmptyFolderAsRemoveDoes) {
  std::string dir = vorbtest::MakeTempDir("remove");
  std::string outside = vorbtest::MakeTempDir("outside");
  vorbtest::WriteFile(outside + "/kept", "k");
  ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir + "/full").c_str(), 0755), 0);
  vorbtest::WriteFile(dir + "/full/file", "x");
  vorbtest::WriteFile(dir + "/sub/file", "x");
  ASSERT_EQ(symlink((outside + "/kept").c_str(), (dir + "/link").c_str()), 0);

  EXPECT_EQ(platform::RemoveEntryBelow(dir, "sub/file"), 0);
  // This works only because "sub/file" went first; "full" still has its file and gives ENOTEMPTY.
  EXPECT_EQ(platform::RemoveEntryBelow(dir, "sub"), 0);
  EXPECT_EQ(platform::RemoveEntryBelow(dir, "link"), 0);
  EXPECT_EQ(platform::RemoveEntryBelow(dir, "full"), ENOTEMPTY);
  EXPECT_EQ(platform::RemoveEntryBelow(dir, "missing"), ENOENT);
  // These name no entry below the folder: "full/.." leads back to the folder itself and "../x"
  // leads out of it.
  for (const char* bad : {"", ".", "..", "full/..", "../x"})
    EXPECT_EQ(platform::RemoveEntryBelow(dir, bad), EINVAL) << bad;
  EXPECT_FALSE(Exists(dir + "/sub"));
  EXPECT_FALSE(Exists(dir + "/link"));
  EXPECT_TRUE(Exists(dir + "/full/file"));
  EXPECT_EQ(vorbtest::ReadFile(outside + "/kept"), "k");
}

// A folder that was listed and then replaced by a link to somewhere else:
// what the listing named below it is not looked for through the link.
TEST(FolderEntries, NeverRemovesThroughALinkOnTheWay) {
  std::string dir = vorbtest::MakeTempDir("swapped");
  std::string outside = vorbtest::MakeTempDir("outside");
  vorbtest::WriteFile(outside + "/victim", "v");
  ASSERT_EQ(symlink(outside.c_str(), (dir + "/Mivra.d").c_str()), 0);

  // The victim does exist when reached through the link, so a plain remove of the joined path
  // would delete it. ENOTDIR shows that the link was not accepted as a folder on the way.
  EXPECT_EQ(platform::RemoveEntryBelow(dir, "Mivra.d/victim"), ENOTDIR);
  EXPECT_EQ(vorbtest::ReadFile(outside + "/victim"), "v");
  EXPECT_TRUE(Exists(dir + "/Mivra.d"));
}

}  // namespace
