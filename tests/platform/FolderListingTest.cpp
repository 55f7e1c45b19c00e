/*
 * Checks listing the names in one folder, given either by path or by an open descriptor. The
 * answer is 0 or an errno value, and the names arrive in a vector whose earlier content is
 * discarded. A descriptor stays the caller's own and can be listed again.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/FolderListing.h"
#include "platform/posix/UniqueFd.h"
#include "tests/support/TestEnv.h"

using platform::NameOrder;

TEST(ListFolderNames, GivesEveryNameButDotsInByteOrderOrAsStored) {
  std::string dir = vorbtest::MakeTempDir("listing");
  // The names are made out of order on purpose. By byte value "." (0x2E) comes before "B" (0x42),
  // and that before "a" (0x61).
  for (const char* name : {"b", "a", ".hidden", "B"}) vorbtest::WriteFile(dir + "/" + name, "x");
  ASSERT_EQ(mkdir((dir + "/c").c_str(), 0755), 0);
  // The target does not exist, yet the link's own name must be listed.
  ASSERT_EQ(symlink("/nonexistent", (dir + "/link").c_str()), 0);
  std::vector<std::string> names;
  ASSERT_EQ(platform::ListFolderNames(dir, NameOrder::kByteOrder, names), 0);
  EXPECT_EQ(names, (std::vector<std::string>{".hidden", "B", "a", "b", "c", "link"}));
  ASSERT_EQ(platform::ListFolderNames(dir, NameOrder::kAsStored, names), 0);
  // Stored order depends on the file system, so only the count is checked; appending to the
  // earlier six would give 12.
  EXPECT_EQ(names.size(), 6u);
}

TEST(ListFolderNames, ReportsWhyAFolderCannotBeListed) {
  std::string dir = vorbtest::MakeTempDir("listing");
  vorbtest::WriteFile(dir + "/file", "x");
  std::vector<std::string> names{"stale"};
  EXPECT_EQ(platform::ListFolderNames(dir + "/missing", NameOrder::kAsStored, names), ENOENT);
  // The vector is emptied on failure too, so "stale" cannot pass for a listing.
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(platform::ListFolderNames(dir + "/file", NameOrder::kAsStored, names), ENOTDIR);
  EXPECT_EQ(platform::ListFolderNamesAt(-1, NameOrder::kAsStored, names), EBADF);
}

TEST(ListFolderNames, ListingThroughADescriptorLeavesItOpenForMore) {
  std::string dir = vorbtest::MakeTempDir("listing");
  vorbtest::WriteFile(dir + "/one", "x");
  platform::UniqueFd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(fd.valid());
  std::vector<std::string> names;
  // Reading a folder moves a position that duplicated descriptors share. Without a return to the
  // start, the second round would find nothing.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(platform::ListFolderNamesAt(fd.get(), NameOrder::kAsStored, names), 0) << round;
    EXPECT_EQ(names, std::vector<std::string>{"one"}) << round;
  }
  struct stat info;
  EXPECT_EQ(fstatat(fd.get(), "one", &info, 0), 0) << "the caller's descriptor still works";
}
