#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "prefstore/db/NmdTransaction.h"
#include "prefstore/db/nmbDb.h"
#include "tests/prefstore/SqliteShell.h"
#include "tests/support/TestEnv.h"

namespace {

using Lines = std::vector<std::string>;

constexpr NmdLadderTexts kTexts{vorb::ERROR, "begin failed %d", "rollback failed %d",
                                "end failed %d"};

class NmdTransactionTest : public ::testing::Test {
 protected:
  NmdTransactionTest() : path(vorbtest::MakeTempDir("store") + "/nmb.db") {
    platform::SetSetting(platform::settings::kNmbBusyTimeoutMs, "5");
    platform::SetSetting(platform::settings::kNmbBusyPauseUs, "1000");
  }

  Lines Records() { return storetest::ShellLines(path, "SELECT key FROM nmb_data ORDER BY key"); }

  std::string path;
};

}  // namespace

TEST_F(NmdTransactionTest, RollsBackUnlessEnded) {
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  {
    // No call ends this guard; its destructor has to roll back at the closing brace, or the next
    // guard could not begin on the same connection.
    NmdTransaction dropped(db, "t", kTexts);
    ASSERT_EQ(dropped.begun(), NMD_OK);
    ASSERT_EQ(db.nmd_setValueWithFieldsNoTransaction("d", "s", "dropped", "v"), NMD_OK);
  }
  {
    NmdTransaction rolledBack(db, "t", kTexts);
    ASSERT_EQ(db.nmd_setValueWithFieldsNoTransaction("d", "s", "rolled-back", "v"), NMD_OK);
    EXPECT_EQ(rolledBack.rollback(), NMD_OK);
  }
  {
    NmdTransaction ended(db, "t", kTexts);
    ASSERT_EQ(db.nmd_setValueWithFieldsNoTransaction("d", "s", "ended", "v"), NMD_OK);
    EXPECT_EQ(ended.end(), NMD_OK);
    EXPECT_EQ(ended.end(), NMD_OK) << "a second end does nothing";
  }
  EXPECT_EQ(Records(), Lines{"ended"});
}

TEST_F(NmdTransactionTest, ASecondBeginFailsAndLeavesTheFirstOpen) {
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  NmdTransaction outer(db, "outer", kTexts);
  ASSERT_EQ(outer.begun(), NMD_OK);
  ASSERT_EQ(db.nmd_setValueWithFieldsNoTransaction("d", "s", "k", "v"), NMD_OK);
  {
    // Both guards share one connection, so a ROLLBACK issued by the inner one would end the outer
    // transaction and lose the row k.
    NmdTransaction inner(db, "inner", kTexts);
    EXPECT_NE(inner.begun(), NMD_OK) << "SQLite has no nested BEGIN";
    EXPECT_EQ(inner.end(), inner.begun()) << "nothing to end";
  }
  EXPECT_EQ(outer.end(), NMD_OK) << "the failed guard rolled nothing back";
  EXPECT_EQ(Records(), Lines{"k"});
}

TEST_F(NmdTransactionTest, AnEndThatMeetsAReaderRollsBackAndLeavesNothingOpen) {
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  storetest::SqliteSession reader(path);
  ASSERT_TRUE(reader.Run("BEGIN; SELECT count(*) FROM nmb_data;"));
  {
    NmdTransaction writing(db, "t", kTexts);
    ASSERT_EQ(writing.begun(), NMD_OK);
    ASSERT_EQ(db.nmd_setValueWithFieldsNoTransaction("d", "s", "blocked", "v"), NMD_OK);
    EXPECT_EQ(writing.end(), NMD_BUSY);
  }
  ASSERT_TRUE(reader.Run("COMMIT;"));
  EXPECT_EQ(db.nmd_setValueWithFields("d", "s", "later", "v"), NMD_OK)
      << "no transaction was left open";
  EXPECT_EQ(Records(), Lines{"later"});
}
