/*
 * Checks the helpers beneath the public store calls: working out the store file's path, copying a
 * text into a slot and releasing a record list. The path tests steer the lookups through the root
 * prefix setting and the HOME and XDG_DATA_HOME variables, which the whole process shares, so they
 * put back what they change. The failure checks also look at the output argument, since a refused
 * call has to leave it as it was.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/settings/Settings.h"
#include "prefstore/api/NMBInternal.h"
#include "tests/support/TestEnv.h"

TEST(NMBStoreFilePath, PerUserAndSharedFilesLieInTheirApplicationSupportFolders) {
  std::string path;
  ASSERT_TRUE(_nmb_getPrefsFilePathForType(path, NMB_PATH_USER));
  EXPECT_EQ(path, vorbtest::TestHome() + "/.local/share/Zorvan/VORB/nmb.db");
  ASSERT_TRUE(_nmb_getPrefsFilePathForType(path, NMB_PATH_SHARED));
  EXPECT_EQ(path, vorbtest::TestRoot() + "/machine/var/lib/Zorvan/VORB/nmb.db");

  EXPECT_EQ(_nmb_getPrefsFilePathWithFallbacks(nullptr, path), 0);
  EXPECT_EQ(path, vorbtest::TestHome() + "/.local/share/Zorvan/VORB/nmb.db");
  EXPECT_EQ(_nmb_getPrefsFilePathWithFallbacks("relative/given.db", path), 0);
  EXPECT_EQ(path, "relative/given.db");
}

// The folder lookups answer true with an empty folder when they fail; no
// store path is built on that, nor on the root folder.
TEST(NMBStoreFilePath, IsNeverBuiltOnAFailedLookupOrTheRootFolder) {
  std::string prefix = vorbtest::MakeTempDir("prefix");
  // A plain file takes the place of the var folder, so nothing can lie below it and the shared
  // lookup has to fail.
  vorbtest::WriteFile(prefix + "/var", "not a folder");
  platform::SetSetting(platform::settings::kRootPrefix, prefix);
  std::string path = "kept";
  EXPECT_FALSE(_nmb_getPrefsFilePathForType(path, NMB_PATH_SHARED));
  platform::ResetSetting(platform::settings::kRootPrefix);

  const std::string home = vorbtest::TestHome();
  const std::string data = std::getenv("XDG_DATA_HOME");
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "/", 1);
  EXPECT_FALSE(_nmb_getPrefsFilePathForType(path, NMB_PATH_USER));
  EXPECT_EQ(_nmb_getPrefsFilePathWithFallbacks(nullptr, path), -1);
  // Later tests in this process read the same variables. The checks above are EXPECT rather than
  // ASSERT, so a failure there still reaches these two lines.
  setenv("HOME", home.c_str(), 1);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  EXPECT_EQ(path, "kept");
}

TEST(NMBCopyDataBuffer, CopiesIntoAnEmptySlotOnly) {
  char* slot = nullptr;
  EXPECT_FALSE(_nmb_copyDataBuffer(&slot, ""));
  EXPECT_EQ(slot, nullptr);
  ASSERT_TRUE(_nmb_copyDataBuffer(&slot, "text"));
  EXPECT_STREQ(slot, "text");
  char* kept = slot;
  // A filled slot is refused and keeps its pointer, so the first buffer is not lost.
  EXPECT_FALSE(_nmb_copyDataBuffer(&slot, "other"));
  EXPECT_EQ(slot, kept);
  std::free(slot);
}

TEST(NMBFreeRecordData, RefusesAMissingOrEmptyList) {
  EXPECT_FALSE(_nmb_freeRecordData(nullptr));
  NMBData** none = nullptr;
  EXPECT_FALSE(_nmb_freeRecordData(&none));
  NMBData** empty = static_cast<NMBData**>(std::calloc(1, sizeof(NMBData*)));
  EXPECT_FALSE(_nmb_freeRecordData(&empty));

  // One record and a null entry that ends the list; calloc also leaves the record's other fields
  // null.
  NMBData** list = static_cast<NMBData**>(std::calloc(2, sizeof(NMBData*)));
  list[0] = static_cast<NMBData*>(std::calloc(1, sizeof(NMBData)));
  ASSERT_TRUE(_nmb_copyDataBuffer(&list[0]->key, "k"));
  EXPECT_TRUE(_nmb_freeRecordData(&list));
}
