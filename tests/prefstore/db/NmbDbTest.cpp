#include <gtest/gtest.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "prefstore/db/StoreSalvage.h"
#include "prefstore/db/nmbDb.h"
#include "tests/prefstore/SqliteShell.h"
#include "tests/prefstore/db/FaultVfs.h"
#include "tests/support/FileProbes.h"
#include "tests/support/TestEnv.h"

namespace {

using vorbtest::Exists;
using vorbtest::TargetModeOf;

using Lines = std::vector<std::string>;

const Lines kStoreTables = {
    "nmb_data|CREATE TABLE nmb_data ( domain varchar(25), subDomain varchar(25), key varchar(100), "
    "value TEXT, "
    "PRIMARY KEY (domain, subDomain, key) )",
    "nmb_meta|CREATE TABLE nmb_meta ( key varchar(25), value TEXT, constraint pk PRIMARY KEY (key) "
    ")",
};
const Lines kMetaRows = {"schema_compatibility_version=1", "schema_version=1"};

// Hands `path` to the user nobody; false when there is no such user.
bool GiveToNobody(const std::string& path) {
  struct passwd* nobody = getpwnam("nobody");
  // Giving a file to another user needs privilege, so an unprivileged run gets false here too, and
  // the tests that call this are then skipped.
  return nobody != nullptr && chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
}

class NmbDbTest : public ::testing::Test {
 protected:
  NmbDbTest() : folder(vorbtest::MakeTempDir("store")), path(folder + "/Zorvan/VORB/nmb.db") {
    // Small waits, so that the tests that hold a lock get their busy answer soon.
    platform::SetSetting(platform::settings::kNmbBusyTimeoutMs, "5");
    platform::SetSetting(platform::settings::kNmbBusyPauseUs, "1000");
    // The flag is static and a permission failure clears it, so without this line a test's result
    // would depend on which tests ran before it in the same process.
    nmbDb::m_RecreateFileOnPermIssue = true;
  }

  Lines Shell(const std::string& sql) { return storetest::ShellLines(path, sql); }

  Lines Tables() {
    return Shell("SELECT name || '|' || sql FROM sqlite_master WHERE type = 'table' ORDER BY name");
  }
  Lines MetaRows() { return Shell("SELECT key || '=' || value FROM nmb_meta ORDER BY key"); }
  Lines Records() {
    return Shell(
        "SELECT domain || '|' || subDomain || '|' || key || '|' || quote(value) FROM nmb_data "
        "ORDER BY 1");
  }

  // A new store file at the path holding `records` (those carried over).
  void ExpectFreshStore(const Lines& records = {}) {
    EXPECT_EQ(Tables(), kStoreTables);
    EXPECT_EQ(MetaRows(), kMetaRows);
    EXPECT_EQ(Records(), records);
    EXPECT_EQ(TargetModeOf(path), 0600u);
  }

  // A store file with one record, made and closed by the layer.
  void MakeStoreWithRecord() {
    // The object is destroyed on return, so the file is closed before a test changes it. A failing
    // ASSERT leaves this helper only; the calling test goes on.
    nmbDb db;
    ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
    ASSERT_EQ(db.nmd_setValueWithFields("d", "s", "k", "v"), NMD_OK);
  }

  std::string folder;
  std::string path;
};

}  // namespace

TEST_F(NmbDbTest, NewStoreFileGetsItsFolderChainSchemaMetaRowsAndMode0600) {
  nmbDb db;
  EXPECT_FALSE(db.nmd_isInitialized());
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  EXPECT_TRUE(db.nmd_isInitialized());
  // Opening a session that is already open and, at the end, closing one that is already closed
  // both answer NMD_OK, so callers need not track the state.
  EXPECT_EQ(db.nmd_openSession(path), NMD_OK);
  // The session is still open here. Another connection sees committed data only, so the schema and
  // the meta rows must have been committed by the open itself.
  ExpectFreshStore();
  std::string version, compatibility;
  EXPECT_EQ(db.nmd_getNmdSchemaVersion(version, compatibility), NMD_OK);
  EXPECT_EQ(version, "1");
  EXPECT_EQ(compatibility, "1");
  EXPECT_EQ(db.nmd_closeSession(), NMD_OK);
  EXPECT_FALSE(db.nmd_isInitialized());
  EXPECT_EQ(db.nmd_closeSession(), NMD_OK);
}

TEST_F(NmbDbTest, ExistingStoreKeepsItsRecordsAndIsGivenMode0600) {
  MakeStoreWithRecord();
  // Loosened first, so that the 0600 found below must come from the open and not from the creation
  // of the file.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  EXPECT_EQ(TargetModeOf(path), 0600u);
  EXPECT_EQ(Records(), Lines{"d|s|k|'v'"});
}

TEST_F(NmbDbTest, EmptyFileReceivesTheSchema) {
  path = folder + "/nmb.db";
  // SQLite takes a zero-length file as a database without tables, so this file exists but lacks
  // the schema, and it must end up just like a new one.
  vorbtest::WriteFile(path, "");
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  ExpectFreshStore();
}

TEST_F(NmbDbTest, MetaTableWithoutRowsIsAccepted) {
  MakeStoreWithRecord();
  Shell("DELETE FROM nmb_meta");
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  EXPECT_EQ(Records(), Lines{"d|s|k|'v'"});
  // The outputs are preset because the call answers NMD_OK even when it finds no version rows and
  // then leaves them as they were. A caller cannot tell the two outcomes apart by the status.
  std::string version = "x", compatibility = "y";
  EXPECT_EQ(db.nmd_getNmdSchemaVersion(version, compatibility), NMD_OK);
  EXPECT_EQ(version, "x");
  EXPECT_EQ(compatibility, "y");
}

TEST_F(NmbDbTest, DamagedFilesAreReplacedWithTheirCompanions) {
  auto shell = [](const std::string& path, const std::string& sql) {
    ASSERT_TRUE(storetest::SqliteShell(path, sql)) << sql;
  };
  struct Case {
    const char* name;
    // Turns the store with one record at the path into the damaged file.
    std::function<void(const std::string&)> damage;
    // What the new store holds of it.
    Lines carried;
  } cases[] = {
      {"random bytes",
       [](const std::string& path) {
         std::string bytes;
         for (int i = 0; i < 8192; ++i) bytes += static_cast<char>((i * 7919 + 13) % 251);
         vorbtest::WriteFile(path, bytes);
       },
       {}},
      {"another application's database",
       [&](const std::string& path) {
         unlink(path.c_str());
         shell(path, "CREATE TABLE other (x); INSERT INTO other VALUES (1);");
       },
       {}},
      {"no nmb_meta",
       [&](const std::string& path) { shell(path, "DROP TABLE nmb_meta"); },
       {"d|s|k|'v'"}},
      {"no nmb_data", [&](const std::string& path) { shell(path, "DROP TABLE nmb_data"); }, {}},
      {"damaged header",
       [](const std::string& path) {
         std::string content = vorbtest::ReadFile(path);
         content.replace(0, 16, "not a database!!");
         vorbtest::WriteFile(path, content);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeStoreWithRecord();
    c.damage(path);
    const std::string damaged = vorbtest::ReadFile(path);
    vorbtest::WriteFile(path + "-wal", "stale");
    vorbtest::WriteFile(path + "-shm", "stale");
    nmbDb db;
    ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
    EXPECT_FALSE(Exists(path + "-wal"));
    EXPECT_FALSE(Exists(path + "-shm"));
    ExpectFreshStore(c.carried);
    // The damaged file is kept beside it, owner only.
    EXPECT_EQ(vorbtest::ReadFile(path + ".damaged"), damaged);
    EXPECT_EQ(TargetModeOf(path + ".damaged"), 0600u);
    EXPECT_EQ(db.nmd_closeSession(), NMD_OK);
    unlink(path.c_str());
  }
}

// The records of a damaged file go to the store made at its own path only,
// also when the same layer opens another store first.
TEST_F(NmbDbTest, ADamagedFilesRecordsGoOnlyToTheStoreAtItsPath) {
  MakeStoreWithRecord();
  ASSERT_TRUE(storetest::SqliteShell(path, "DROP TABLE nmb_meta"));
  const std::string other = folder + "/other/nmb.db";
  nmbDb db;
  // Without leave to create, the open reports the damage and moves the file aside but puts no
  // store in its place. The carrying of its record is still owed after this call.
  ASSERT_EQ(db.nmd_initDbWithPath(path, false), NMD_CORRUPT);
  ASSERT_TRUE(Exists(path + ".damaged"));
  ASSERT_EQ(db.nmd_initDbWithPath(other, true), NMD_OK);
  EXPECT_EQ(storetest::ShellLines(other, "SELECT count(*) FROM nmb_data"), Lines{"0"});
  ASSERT_EQ(db.nmd_closeSession(), NMD_OK);
  // The record arrives now, after the same object has opened and closed a different store in
  // between.
  ASSERT_EQ(db.nmd_initDbWithPath(path, true), NMD_OK);
  ExpectFreshStore({"d|s|k|'v'"});
}

TEST_F(NmbDbTest, FailuresThatAreNotDamageKeepTheFile) {
  struct Case {
    const char* name;
    int code;
    NmdStatus status;
  } cases[] = {
      {"I/O error", SQLITE_IOERR, NMD_IO_ERROR},
      {"cannot open", SQLITE_CANTOPEN, NMD_PERMISSION_DENIED},
      {"no memory", SQLITE_NOMEM, NMD_NO_MEMORY},
  };
  MakeStoreWithRecord();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    nmbDb db;
    {
      // The inner block ends the fault injection before the records are read back, while `db`
      // outlives it so that its state can be checked afterwards.
      storetest::ScopedFaultVfs faults;
      // With -1 the refusals do not run out, so a second try within the open cannot hide the
      // failure.
      faults.RefuseDatabaseOpens(c.code, -1);
      EXPECT_EQ(db.nmd_openSession(path), c.status);
    }
    EXPECT_FALSE(db.nmd_isInitialized());
    EXPECT_EQ(Records(), Lines{"d|s|k|'v'"});
  }
}

TEST_F(NmbDbTest, AFolderInPlaceOfTheFileIsNotOpenedAndStays) {
  // mkdir makes one level at a time, so the parents come first; the last folder stands at the
  // store's own path.
  for (const std::string& part : {folder + "/Zorvan", folder + "/Zorvan/VORB", path})
    ASSERT_EQ(mkdir(part.c_str(), 0755), 0);
  nmbDb db;
  // A folder gives the same status as a file that cannot be opened. It must not be taken for a
  // damaged store, which would be moved aside.
  EXPECT_EQ(db.nmd_openSession(path), NMD_PERMISSION_DENIED);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(NmbDbTest, OpenWithoutCreateAnswersNotPresent) {
  nmbDb db;
  EXPECT_EQ(db.nmd_initDbWithPath(path, false), NMD_NOT_PRESENT);
  EXPECT_EQ(db.nmd_initDbWithPath("", true), NMD_INVALID_ARGUMENTS);
  EXPECT_FALSE(Exists(path));
}

TEST_F(NmbDbTest, WritesReplaceAndStoreEmptyValues) {
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  EXPECT_EQ(db.nmd_setValueWithFields("d", "s", "k", "first"), NMD_OK);
  EXPECT_EQ(db.nmd_setValueWithFields("d", "s", "k", "second"), NMD_OK);
  EXPECT_EQ(db.nmd_setValueWithFields("d", "s", "empty", ""), NMD_OK);
  // No transaction is open at this point, so SQLite commits the statement by itself and the record
  // is visible to Records() right away.
  EXPECT_EQ(db.nmd_setValueWithFieldsNoTransaction("d", "s2", "k", "third"), NMD_OK);
  EXPECT_EQ(Records(), (Lines{"d|s2|k|'third'", "d|s|empty|''", "d|s|k|'second'"}));

  std::string value = "untouched";
  EXPECT_EQ(db.nmd_getValueWithFields("d", "s", "k", &value), NMD_OK);
  EXPECT_EQ(value, "second");
  EXPECT_EQ(db.nmd_getValueWithFields("d", "s", "empty", &value), NMD_OK);
  EXPECT_EQ(value, "");
  // A missing key answers NMD_OK and leaves the output alone, while a stored empty value
  // overwrites it with "". Presetting the output is how a caller tells the two apart.
  value = "untouched";
  EXPECT_EQ(db.nmd_getValueWithFields("d", "s", "none", &value), NMD_OK);
  EXPECT_EQ(value, "untouched");
}

TEST_F(NmbDbTest, ListingsSelectTheAskedColumnsOfTheMatchingRecords) {
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  for (const char* key : {"k1", "k2"})
    ASSERT_EQ(db.nmd_setValueWithFields("d", "s", key, "v"), NMD_OK);
  ASSERT_EQ(db.nmd_setValueWithFields("other", "s", "k3", "w"), NMD_OK);

  std::vector<nmbData> rows;
  ASSERT_EQ(db.nmd_getRecordsWithFields({"key", "value"}, "d", "s", "", rows), NMD_OK);
  ASSERT_EQ(rows.size(), 2u);
  for (const nmbData& row : rows) {
    EXPECT_TRUE(row.key == "k1" || row.key == "k2") << row.key;
    EXPECT_EQ(row.value, "v");
    EXPECT_EQ(row.domain, "");
    EXPECT_EQ(row.subDomain, "");
  }
  rows.clear();
  ASSERT_EQ(db.nmd_getRecordsWithFields({"domain"}, "", "", "", rows), NMD_OK);
  EXPECT_EQ(rows.size(), 3u);
  rows.clear();
  ASSERT_EQ(db.nmd_getRecordsWithFields({"value"}, "d", "s", "k2", rows), NMD_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].value, "v");
  rows.clear();
  EXPECT_EQ(db.nmd_getRecordsWithFields({"key"}, "d", "none", "", rows), NMD_OK);
  EXPECT_TRUE(rows.empty());
}

TEST_F(NmbDbTest, ColumnNamesOutsideTheFourAreRefused) {
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  ASSERT_EQ(db.nmd_setValueWithFields("d", "s", "k", "v"), NMD_OK);
  std::vector<nmbData> rows;
  for (const std::vector<std::string>& columns : std::vector<std::vector<std::string>>{
           {}, {"Key"}, {"key", "rowid"}, {"*"}, {"value FROM nmb_meta --"}, {"key,value"}, {""}}) {
    EXPECT_EQ(db.nmd_getRecordsWithFields(columns, "d", "s", "", rows), NMD_INVALID_ARGUMENTS);
  }
  EXPECT_TRUE(rows.empty());
}

TEST_F(NmbDbTest, DeletesRemoveOneKeyOrEveryKeyOfTheSubDomain) {
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  for (const char* key : {"k1", "k2", "k3"})
    ASSERT_EQ(db.nmd_setValueWithFields("d", "s", key, "v"), NMD_OK);
  ASSERT_EQ(db.nmd_setValueWithFields("d", "t", "k1", "v"), NMD_OK);
  ASSERT_EQ(db.nmd_setValueWithFields("e", "s", "k1", "v"), NMD_OK);

  EXPECT_EQ(db.nmd_deleteRecordWithFields("d", "s", "k1"), NMD_OK);
  EXPECT_EQ(Records(), (Lines{"d|s|k2|'v'", "d|s|k3|'v'", "d|t|k1|'v'", "e|s|k1|'v'"}));
  EXPECT_EQ(db.nmd_deleteRecordWithFields("d", "s", ""), NMD_OK);
  EXPECT_EQ(Records(), (Lines{"d|t|k1|'v'", "e|s|k1|'v'"}));
  EXPECT_EQ(db.nmd_deleteRecordWithFields("d", "none", ""), NMD_OK);
  EXPECT_EQ(db.nmd_deleteRecordWithFieldsNoTransaction("e", "s", "k1"), NMD_OK);
  EXPECT_EQ(Records(), (Lines{"d|t|k1|'v'"}));
}

TEST_F(NmbDbTest, EmptyArgumentsAndAClosedDatabaseAreRefused) {
  nmbDb db;
  std::string value;
  std::vector<nmbData> rows;
  EXPECT_EQ(db.nmd_setValueWithFields("d", "s", "k", "v"), NMD_NOT_INITIALIZED);
  EXPECT_EQ(db.nmd_setValueWithFieldsNoTransaction("d", "s", "k", "v"), NMD_NOT_INITIALIZED);
  EXPECT_EQ(db.nmd_getValueWithFields("d", "s", "k", &value), NMD_NOT_INITIALIZED);
  EXPECT_EQ(db.nmd_deleteRecordWithFields("d", "s", "k"), NMD_NOT_INITIALIZED);
  EXPECT_EQ(db.nmd_deleteRecordWithFieldsNoTransaction("d", "s", "k"), NMD_NOT_INITIALIZED);
  EXPECT_EQ(db.nmd_getRecordsWithFields({"key"}, "d", "s", "k", rows), NMD_INVALID_ARGUMENTS);
  EXPECT_EQ(db.nmd_beginTransaction("t"), NMD_NOT_INITIALIZED);
  EXPECT_EQ(db.nmd_createUpdateDb(), NMD_NOT_INITIALIZED);
  EXPECT_EQ(db.nmd_createNMDSchema(), NMD_NOT_INITIALIZED);
  EXPECT_EQ(db.nmd_updateNMDSchema(), NMD_NOT_INITIALIZED);
  EXPECT_EQ(db.nmd_getNmdSchemaVersion(value, value), NMD_NOT_INITIALIZED);
  EXPECT_EQ(db.nmd_tryDBDeleteRecreate(), NMD_NOT_INITIALIZED);
  EXPECT_EQ(db.nmd_consumeRecreatedDB(), NMD_OK);

  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  struct Case {
    std::string domain, subDomain, key;
  } cases[] = {{"", "s", "k"}, {"d", "", "k"}, {"d", "s", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(db.nmd_setValueWithFields(c.domain, c.subDomain, c.key, "v"), NMD_INVALID_ARGUMENTS);
    EXPECT_EQ(db.nmd_setValueWithFieldsNoTransaction(c.domain, c.subDomain, c.key, "v"),
              NMD_INVALID_ARGUMENTS);
    EXPECT_EQ(db.nmd_getValueWithFields(c.domain, c.subDomain, c.key, &value),
              NMD_INVALID_ARGUMENTS);
    NmdStatus deleted = c.key.empty() ? NMD_OK : NMD_INVALID_ARGUMENTS;
    EXPECT_EQ(db.nmd_deleteRecordWithFields(c.domain, c.subDomain, c.key), deleted);
    EXPECT_EQ(db.nmd_deleteRecordWithFieldsNoTransaction(c.domain, c.subDomain, c.key), deleted);
  }
  EXPECT_EQ(db.executeTransaction("", "t"), NMD_INVALID_ARGUMENTS);
  EXPECT_EQ(db.nmd_beginTransaction(""), NMD_INVALID_ARGUMENTS);
  EXPECT_EQ(Records(), Lines{});
}

TEST_F(NmbDbTest, OutsideTextsAreStoredAndFoundUnchanged) {
  const std::vector<std::string> texts = {
      "' OR '1'='1", "x'; DROP TABLE nmb_data; --",
      "a;b",         "\"quoted\"",
      "AND",         "k' AND key='k",
      "%s%n",        "\\",
  };
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  ASSERT_EQ(db.nmd_setValueWithFields("plain", "plain", "plain", "kept"), NMD_OK);
  for (const std::string& text : texts)
    ASSERT_EQ(db.nmd_setValueWithFields(text, text, text, text), NMD_OK);
  for (const std::string& text : texts) {
    std::string value;
    EXPECT_EQ(db.nmd_getValueWithFields(text, text, text, &value), NMD_OK);
    EXPECT_EQ(value, text);
    std::vector<nmbData> rows;
    ASSERT_EQ(
        db.nmd_getRecordsWithFields({"domain", "subDomain", "key", "value"}, text, text, "", rows),
        NMD_OK);
    ASSERT_EQ(rows.size(), 1u) << text;
    EXPECT_EQ(rows[0].domain, text);
    EXPECT_EQ(rows[0].subDomain, text);
    EXPECT_EQ(rows[0].key, text);
    EXPECT_EQ(rows[0].value, text);
  }
  EXPECT_EQ(Shell("SELECT count(*) FROM nmb_data"), Lines{std::to_string(texts.size() + 1)});
  for (const std::string& text : texts)
    EXPECT_EQ(db.nmd_deleteRecordWithFields(text, text, text), NMD_OK);
  EXPECT_EQ(Records(), Lines{"plain|plain|plain|'kept'"});
}

TEST_F(NmbDbTest, ALockedFileAnswersBusyAndNothingIsDeleted) {
  MakeStoreWithRecord();
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  storetest::SqliteSession holder(path);
  // An exclusive lock keeps other connections from reading as well as writing. The session is
  // opened before it, because an open during the lock is itself busy, as `second` shows.
  ASSERT_TRUE(holder.Run("BEGIN EXCLUSIVE;"));

  EXPECT_EQ(db.nmd_setValueWithFields("d", "s", "k", "new"), NMD_BUSY);
  std::vector<nmbData> rows;
  EXPECT_EQ(db.nmd_getRecordsWithFields({"value"}, "d", "s", "k", rows), NMD_BUSY);
  EXPECT_EQ(db.nmd_deleteRecordWithFields("d", "s", "k"), NMD_BUSY);
  nmbDb second;
  EXPECT_EQ(second.nmd_openSession(path), NMD_BUSY);
  EXPECT_FALSE(second.nmd_isInitialized());

  // The lock has to go before the records can be read back. After that the first connection writes
  // again without being reopened, so a busy answer leaves it usable.
  ASSERT_TRUE(holder.Run("ROLLBACK;"));
  EXPECT_EQ(Records(), Lines{"d|s|k|'v'"});
  EXPECT_EQ(db.nmd_setValueWithFields("d", "s", "k", "new"), NMD_OK);
  EXPECT_EQ(Records(), Lines{"d|s|k|'new'"});
}

TEST_F(NmbDbTest, AReservedLockLetsReadsThroughAndMakesWritesBusy) {
  MakeStoreWithRecord();
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  storetest::SqliteSession holder(path);
  // BEGIN IMMEDIATE takes the reserved lock: others may still read the last committed state, but a
  // second writer has to wait. The holder's record stays out of their sight until COMMIT.
  ASSERT_TRUE(holder.Run("BEGIN IMMEDIATE; INSERT INTO nmb_data VALUES ('x', 'y', 'z', 'w');"));
  std::string value;
  EXPECT_EQ(db.nmd_getValueWithFields("d", "s", "k", &value), NMD_OK);
  EXPECT_EQ(value, "v");
  EXPECT_EQ(db.nmd_setValueWithFields("d", "s", "k2", "v2"), NMD_BUSY);
  ASSERT_TRUE(holder.Run("COMMIT;"));
  // The refused write of k2 is not queued: once the lock is gone, just the holder's record has
  // been added.
  EXPECT_EQ(Records(), (Lines{"d|s|k|'v'", "x|y|z|'w'"}));
}

TEST_F(NmbDbTest, AHotJournalOfAKilledWriterIsRolledBackOnTheNextOpen) {
  {
    nmbDb db;
    ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
    for (int i = 0; i < 50; ++i)
      ASSERT_EQ(db.nmd_setValueWithFields("d", "s", "k" + std::to_string(i), std::string(200, 'A')),
                NMD_OK);
  }
  off_t committedSize = 0;
  {
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    committedSize = info.st_size;
  }
  storetest::SqliteSession writer(path);
  // A tiny page cache makes the writer spill changed pages into the
  // database file before it commits.
  ASSERT_TRUE(
      writer.Run("PRAGMA cache_size = 2; BEGIN; UPDATE nmb_data SET value = 'torn'; "
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                 "INSERT INTO nmb_data SELECT 'd', 's', 'extra' || i, zeroblob(500) FROM n;"));
  writer.Kill();
  ASSERT_TRUE(Exists(path + "-journal"));
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_GT(info.st_size, committedSize);

  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  std::vector<nmbData> rows;
  ASSERT_EQ(db.nmd_getRecordsWithFields({"key", "value"}, "d", "s", "", rows), NMD_OK);
  ASSERT_EQ(rows.size(), 50u);
  for (const nmbData& row : rows) EXPECT_EQ(row.value, std::string(200, 'A')) << row.key;
  EXPECT_EQ(Shell("PRAGMA integrity_check"), Lines{"ok"});
  EXPECT_FALSE(Exists(path + "-journal") && vorbtest::ReadFile(path + "-journal").size() > 0);
}

TEST_F(NmbDbTest, TheFirstPermissionFailureOfAWriteReplacesTheFileOnce) {
  MakeStoreWithRecord();
  // A connection keeps the file system layer it was opened with.
  storetest::ScopedFaultVfs faults;
  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);

  // SQLite opens the rollback journal when a write begins, so one refusal makes this write fail.
  // The file is then replaced by an empty store, the old record is not carried, and the failed
  // write is not repeated: the caller gets the error and must write again.
  faults.RefuseJournalOpens(SQLITE_CANTOPEN, 1);
  EXPECT_EQ(db.nmd_setValueWithFields("d", "s", "k2", "v2"), NMD_PERMISSION_DENIED);
  EXPECT_FALSE(nmbDb::m_RecreateFileOnPermIssue);
  EXPECT_TRUE(db.nmd_isInitialized());
  ExpectFreshStore();

  ASSERT_EQ(db.nmd_setValueWithFields("d", "s", "k3", "v3"), NMD_OK);
  // The flag is now false, so the same failure leaves the file alone, and k3 is still there
  // afterwards.
  faults.RefuseJournalOpens(SQLITE_CANTOPEN, 1);
  EXPECT_EQ(db.nmd_setValueWithFields("d", "s", "k4", "v4"), NMD_PERMISSION_DENIED);
  EXPECT_TRUE(db.nmd_isInitialized());
  EXPECT_EQ(Records(), Lines{"d|s|k3|'v3'"});
}

TEST_F(NmbDbTest, AReadOnlyStoreFileOfAnotherUserIsReplacedOnTheFirstWrite) {
  // The refused right needs a user without root's overrides.
  ASSERT_EQ(chmod(vorbtest::TestRoot().c_str(), 0711), 0);
  MakeStoreWithRecord();
  std::string storeFolder = folder + "/Zorvan/VORB";
  // The file can be read but not written, while its folder belongs to nobody, who may therefore
  // remove and create files in it. That combination makes the replacement possible.
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  if (!GiveToNobody(storeFolder)) GTEST_SKIP() << "no user nobody";

  // The steps report by number, so a failure tells where it happened: 11 means that the first
  // write did not answer with a permission failure. The numbers differ from -2 and 254, which are
  // taken below as having no user to drop to.
  int result = vorbtest::RunAsNobody([&]() -> int {
    nmbDb db;
    if (db.nmd_openSession(path) != NMD_OK) return 10;
    if (db.nmd_setValueWithFields("d", "s", "k2", "v2") != NMD_PERMISSION_DENIED) return 11;
    if (!db.nmd_isInitialized()) return 12;
    if (db.nmd_setValueWithFields("d", "s", "k3", "v3") != NMD_OK) return 13;
    return 0;
  });
  if (result == -2 || result == 254) GTEST_SKIP() << "no user nobody to drop to";
  ASSERT_EQ(result, 0);
  struct stat info;
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  // A new owner shows that the file was created anew and not just given another mode.
  EXPECT_NE(info.st_uid, 0u);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
  EXPECT_EQ(Records(), Lines{"d|s|k3|'v3'"});
}

TEST_F(NmbDbTest, RepairReplacesTheFileOrLeavesARecreationPending) {
  MakeStoreWithRecord();
  {
    nmbDb db;
    ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
    // The journal's name follows the database's, so the repair must move it along with the file.
    // Left at the old name it would belong to the new store.
    vorbtest::WriteFile(path + "-journal", "");
    EXPECT_EQ(db.nmd_tryDBDeleteRecreate(), NMD_OK);
    EXPECT_TRUE(db.nmd_isInitialized());
    EXPECT_FALSE(Exists(path + "-journal"));
    EXPECT_TRUE(Exists(path + ".damaged-journal"));
    ExpectFreshStore({"d|s|k|'v'"});
    EXPECT_EQ(db.nmd_consumeRecreatedDB(), NMD_OK);
  }

  ASSERT_EQ(chmod(vorbtest::TestRoot().c_str(), 0711), 0);
  std::string storeFolder = folder + "/Zorvan/VORB";
  // The reverse of the read-only case: nobody owns the file and can open it, but has no write
  // permission on the folder, which deleting or renaming the file would need.
  ASSERT_EQ(chmod(storeFolder.c_str(), 0755), 0);
  if (!GiveToNobody(path)) GTEST_SKIP() << "no user nobody";
  int result = vorbtest::RunAsNobody([&]() -> int {
    nmbDb db;
    if (db.nmd_openSession(path) != NMD_OK) return 10;
    // The folder is not the user's: the file cannot be deleted.
    if (db.nmd_tryDBDeleteRecreate() != NMD_OK) return 11;
    // The repair answers NMD_OK although the file could not be replaced. The closed session and
    // the error from nmd_consumeRecreatedDB() are what show that the recreation is still
    // outstanding.
    if (db.nmd_isInitialized()) return 12;
    if (db.nmd_consumeRecreatedDB() == NMD_OK) return 13;
    return 0;
  });
  if (result == -2 || result == 254) GTEST_SKIP() << "no user nobody to drop to";
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Tables(), kStoreTables);
}

namespace {

// A store of its own beside the test's store file, holding one record, as
// another process would make to take the damaged file's place.
std::string MakeOtherStore(const std::string& folder) {
  // Kept in the test's own folder, so that a later rename onto the store's path stays within one
  // file system. The session closes on return, before the file is moved.
  std::string other = folder + "/other.db";
  nmbDb db;
  EXPECT_EQ(db.nmd_openSession(other), NMD_OK);
  EXPECT_EQ(db.nmd_setValueWithFields("other", "s", "k", "kept"), NMD_OK);
  return other;
}

}  // namespace

// Another process replaces the store file under an open connection. A write
// of that connection is refused as to a read-only database (SQLite sees that
// its file was moved away): a permission failure.
TEST_F(NmbDbTest, RecoveriesKeepAStoreThatAnotherProcessPutInPlaceAndOpenIt) {
  struct Case {
    const char* name;
    std::function<NmdStatus(nmbDb&)> recovery;
    NmdStatus status;
  } cases[] = {
      {"repair", [](nmbDb& db) { return db.nmd_tryDBDeleteRecreate(); }, NMD_OK},
      {"permission failure of a write",
       [](nmbDb& db) { return db.nmd_setValueWithFields("d", "s", "k2", "v2"); },
       NMD_PERMISSION_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(path.c_str());
    MakeStoreWithRecord();
    nmbDb db;
    ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
    ASSERT_EQ(rename(MakeOtherStore(folder).c_str(), path.c_str()), 0);

    EXPECT_EQ(c.recovery(db), c.status);
    EXPECT_TRUE(db.nmd_isInitialized());
    EXPECT_EQ(Records(), Lines{"other|s|k|'kept'"});
    EXPECT_EQ(db.nmd_setValueWithFields("d", "s", "k2", "v2"), NMD_OK);
    EXPECT_EQ(Records(), (Lines{"d|s|k2|'v2'", "other|s|k|'kept'"}));
  }
  EXPECT_FALSE(nmbDb::m_RecreateFileOnPermIssue);
}

TEST_F(NmbDbTest, ADamagedFileReplacedWhileBeingOpenedLeavesTheNewStore) {
  MakeStoreWithRecord();
  vorbtest::WriteFile(path, std::string(4096, '\x5a'));
  std::string other = MakeOtherStore(folder);
  storetest::ScopedFaultVfs faults;
  faults.ReplaceDatabaseAfterNextOpen(other);

  nmbDb db;
  ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
  EXPECT_EQ(Records(), Lines{"other|s|k|'kept'"});
}

namespace {

// A store of 200 records, "key<i>" holding "value <i> ..." (long enough that
// the table and its index fill several pages each).
Lines MakeStoreOf200(const std::string& path) {
  {
    // The layer creates the schema and closes the file before the records are inserted with plain
    // SQL in one transaction.
    nmbDb db;
    EXPECT_EQ(db.nmd_openSession(path), NMD_OK);
  }
  Lines records;
  std::string sql = "BEGIN;";
  for (int i = 0; i < 200; ++i) {
    // Counting from 1000 gives keys of equal length, "key1000" to "key1199". The value for i = 7
    // is "value 7" followed by 80 letters, and the expected lines have the form that Records()
    // returns.
    const std::string key = "key" + std::to_string(1000 + i);
    const std::string value = "value " + std::to_string(i) + std::string(80, 'v');
    sql += "INSERT INTO nmb_data VALUES ('QLTSignIn', 'user', '" + key + "', '" + value + "');";
    records.push_back("QLTSignIn|user|" + key + "|'" + value + "'");
  }
  EXPECT_TRUE(storetest::SqliteShell(path, sql + "COMMIT;"));
  return records;
}

// Overwrites page `page` (1-based) of the file with bytes that are no page.
void OverwritePage(const std::string& path, int page, int pageSize) {
  std::string content = vorbtest::ReadFile(path);
  ASSERT_GE(content.size(), static_cast<size_t>(page) * pageSize);
  // Pages count from 1, so page 3 of 4096 bytes covers offsets 8192 to 12287; the size check above
  // keeps the loop within the file. The first byte becomes 7, which is none of SQLite's b-tree
  // page types.
  for (int i = 0; i < pageSize; ++i)
    content[static_cast<size_t>(page - 1) * pageSize + i] = static_cast<char>((i * 131 + 7) % 256);
  vorbtest::WriteFile(path, content);
}

}  // namespace

// One overwritten page of a store: an index page loses nothing, a record page
// only its own records. The read that meets the damage answers corrupt; the
// repair keeps the damaged file beside the new one and carries every record
// it can still read.
TEST_F(NmbDbTest, RepairCarriesEveryReadableRecordOfADamagedPage) {
  struct Case {
    const char* name;
    const char* pages;  // the b-tree whose leaf page is overwritten
  } cases[] = {{"index page", "sqlite_autoindex_nmb_data_1"}, {"record page", "nmb_data"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    unlink(path.c_str());
    unlink((path + ".damaged").c_str());
    const Lines all = MakeStoreOf200(path);
    const int pageSize = std::stoi(Shell("PRAGMA page_size").at(0));
    const Lines leaf =
        Shell(std::string("SELECT pageno || ' ' || ncell FROM dbstat WHERE name = '") + c.pages +
              "' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET 1");
    ASSERT_EQ(leaf.size(), 1u);
    const int page = std::stoi(leaf[0]);
    const size_t cells = std::stoul(leaf[0].substr(leaf[0].find(' ') + 1));
    ASSERT_GT(cells, 0u);
    OverwritePage(path, page, pageSize);
    const std::string damaged = vorbtest::ReadFile(path);

    nmbDb db;
    ASSERT_EQ(db.nmd_openSession(path), NMD_OK);
    NmdStatus met = NMD_OK;
    for (int i = 0; i < 200 && met == NMD_OK; ++i) {
      std::string value;
      met =
          db.nmd_getValueWithFields("QLTSignIn", "user", "key" + std::to_string(1000 + i), &value);
    }
    ASSERT_EQ(met, NMD_CORRUPT);
    ASSERT_EQ(db.nmd_tryDBDeleteRecreate(), NMD_OK);

    const Lines carried = Records();
    const size_t lost = std::string(c.pages) == "nmb_data" ? cells : 0;
    EXPECT_EQ(carried.size(), all.size() - lost);
    for (const std::string& record : carried)
      EXPECT_NE(std::find(all.begin(), all.end(), record), all.end()) << record;
    EXPECT_EQ(Shell("PRAGMA integrity_check"), Lines{"ok"});
    EXPECT_EQ(vorbtest::ReadFile(path + ".damaged"), damaged);
    EXPECT_EQ(TargetModeOf(path + ".damaged"), 0600u);
    for (int i = 0; i < 200; i += 37) {
      std::string value;
      EXPECT_EQ(
          db.nmd_getValueWithFields("QLTSignIn", "user", "key" + std::to_string(1000 + i), &value),
          NMD_OK);
    }
    EXPECT_EQ(db.nmd_closeSession(), NMD_OK);
  }
}

// Only well-formed records are carried out of a damaged copy: non-empty
// naming texts, text values, no NUL anywhere, the first record of a key.
TEST_F(NmbDbTest, OnlyWellFormedRecordsAreCarried) {
  const std::string copy = folder + "/copy.damaged";
  ASSERT_TRUE(storetest::SqliteShell(
      copy,
      "CREATE TABLE nmb_data (domain, subDomain, key, value);"
      "INSERT INTO nmb_data VALUES ('d', 's', 'kept', 'v'), ('d', 's', 'empty value', ''),"
      "('', 's', 'k', 'v'), ('d', '', 'k', 'v'), ('d', 's', '', 'v'), ('d', 's', 'null', NULL),"
      "('d', 's', 'number', 5), ('d', 's', 'blob', X'76'), ('d', 's', 'nul', CAST(X'610062' AS "
      "TEXT)),"
      "(CAST(X'640064' AS TEXT), 's', 'k', 'v'), ('d', 's', 'twice', 'first'), ('d', 's', 'twice', "
      "'second');"));
  MakeStoreWithRecord();
  sqlite3* store = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &store), SQLITE_OK);
  EXPECT_EQ(prefstore::CarryReadableRecords(copy, store), 3);
  sqlite3_close(store);
  EXPECT_EQ(Records(),
            (Lines{"d|s|empty value|''", "d|s|kept|'v'", "d|s|k|'v'", "d|s|twice|'first'"}));
  EXPECT_EQ(prefstore::CarryReadableRecords(folder + "/none.damaged", nullptr), 0);
}
