#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/settings/Settings.h"
#include "prefstore/db/SqlRunners.h"
#include "tests/prefstore/SqliteShell.h"
#include "tests/support/TestEnv.h"

namespace {

struct Closer {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, Closer>;

// SQLite usually hands back a handle even when opening fails, and that handle needs closing too,
// so it is wrapped whatever the result. EXPECT is used because ASSERT cannot appear in a function
// that returns a value.
Connection Open(const std::string& path) {
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  return Connection(db);
}

class SqlRunnersTest : public ::testing::Test {
 protected:
  SqlRunnersTest() : path(vorbtest::MakeTempDir("runners") + "/t.db"), db(Open(path)) {
    EXPECT_EQ(
        executeGeneralSQLQuery(
            db.get(), NmdStatement("CREATE TABLE nmb_data (domain, subDomain, key, value, other)"),
            nullptr),
        NMD_OK);
  }

  void Insert(std::vector<std::string> values) {
    ASSERT_EQ(
        executeGeneralSQLQuery(
            db.get(), NmdStatement("INSERT INTO nmb_data VALUES (?, ?, ?, ?, ?)", values), nullptr),
        NMD_OK);
  }

  std::string path;
  Connection db;
};

}  // namespace

TEST_F(SqlRunnersTest, TextRunnerKeepsTheLastCellOfTheLastRow) {
  Insert({"d", "s", "k1", "first", "x"});
  Insert({"d", "s", "k2", "second", "y"});
  std::string text = "before";
  EXPECT_EQ(executeGeneralSQLQuery(
                db.get(), NmdStatement("SELECT key, value FROM nmb_data ORDER BY key"), &text),
            NMD_OK);
  EXPECT_EQ(text, "second");

  EXPECT_EQ(executeGeneralSQLQuery(db.get(), NmdStatement("SELECT 'a', NULL"), &text), NMD_OK);
  EXPECT_EQ(text, "");

  text = "kept";
  EXPECT_EQ(
      executeGeneralSQLQuery(
          db.get(), NmdStatement("SELECT value FROM nmb_data WHERE key = ?", {"none"}), &text),
      NMD_OK);
  EXPECT_EQ(text, "kept");
}

TEST_F(SqlRunnersTest, FailuresMapToTheirStatus) {
  std::string text;
  EXPECT_EQ(executeGeneralSQLQuery(db.get(), NmdStatement("SELECT * FROM missing_table"), &text),
            NMD_FAILED);
  ASSERT_EQ(executeGeneralSQLQuery(
                db.get(), NmdStatement("CREATE UNIQUE INDEX u ON nmb_data (key)"), nullptr),
            NMD_OK);
  Insert({"d", "s", "k", "v", "o"});
  EXPECT_EQ(executeGeneralSQLQuery(
                db.get(), NmdStatement("INSERT INTO nmb_data (key) VALUES (?)", {"k"}), nullptr),
            NMD_CONSTRAINT);
  EXPECT_EQ(executeGeneralSQLQuery(nullptr, NmdStatement("SELECT 1"), &text),
            NMD_INVALID_ARGUMENTS);
  std::vector<nmbData> rows;
  EXPECT_EQ(executeNmbDataSQLQuery(nullptr, NmdStatement("SELECT 1"), &rows),
            NMD_INVALID_ARGUMENTS);
  EXPECT_EQ(executeNmbDataSQLQuery(db.get(), NmdStatement(""), &rows), NMD_INVALID_ARGUMENTS);
}

TEST_F(SqlRunnersTest, RowRunnerTakesOnlyTheFourNamedColumns) {
  Insert({"d", "s", "k", "v", "o"});
  std::vector<nmbData> rows;
  ASSERT_EQ(executeNmbDataSQLQuery(
                db.get(), NmdStatement("SELECT other, value, key AS Key, subDomain FROM nmb_data"),
                &rows),
            NMD_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].domain, "");
  EXPECT_EQ(rows[0].subDomain, "s");
  EXPECT_EQ(rows[0].key, "");
  EXPECT_EQ(rows[0].value, "v");
}

TEST_F(SqlRunnersTest, RowRunnerSkipsRowsWithoutAUsableCell) {
  Insert({"d", "s", "k1", "v", "o"});
  Insert({"d", "s", "k2", "", "o"});
  ASSERT_EQ(
      executeGeneralSQLQuery(
          db.get(), NmdStatement("INSERT INTO nmb_data (domain, key) VALUES ('d', 'k3')"), nullptr),
      NMD_OK);
  std::vector<nmbData> rows;
  ASSERT_EQ(executeNmbDataSQLQuery(
                db.get(), NmdStatement("SELECT value, key FROM nmb_data ORDER BY key"), &rows),
            NMD_OK);
  // k3 has a NULL value as its first cell; an empty text is a value.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].key, "k1");
  EXPECT_EQ(rows[1].key, "k2");
  EXPECT_EQ(rows[1].value, "");

  rows.clear();
  ASSERT_EQ(executeNmbDataSQLQuery(db.get(), NmdStatement("SELECT other FROM nmb_data"), &rows),
            NMD_OK);
  EXPECT_TRUE(rows.empty());
}

// Calls the row callbacks directly with arguments that a query would not normally produce. They
// have the shape of a sqlite3_exec callback, where a nonzero answer aborts the query, so even a
// refused row is answered with 0.
TEST(SqlRowHandlers, RefuseMissingContextOrCells) {
  char cell[] = "x";
  char name[] = "key";
  char* cells[] = {cell};
  char* names[] = {name};
  char* nullCells[] = {nullptr};
  std::vector<nmbData> rows;
  EXPECT_EQ(sqlNmbDataCallback(nullptr, 1, cells, names), 0);
  EXPECT_EQ(sqlNmbDataCallback(&rows, 1, nullptr, names), 0);
  EXPECT_EQ(sqlNmbDataCallback(&rows, 1, cells, nullptr), 0);
  EXPECT_EQ(sqlNmbDataCallback(&rows, 1, nullCells, names), 0);
  EXPECT_TRUE(rows.empty());
  // The same cells and names with nothing missing do add a row, which shows that the calls above
  // were refused for the null they passed.
  EXPECT_EQ(sqlNmbDataCallback(&rows, 1, cells, names), 0);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].key, "x");

  std::string text = "kept";
  EXPECT_EQ(sqlValueStringCallback(nullptr, 1, cells, names), 0);
  EXPECT_EQ(sqlValueStringCallback(&text, 0, cells, names), 0);
  EXPECT_EQ(text, "kept");
}

TEST(CreateWhereClause, OneBoundConditionPerNonEmptyText) {
  struct Case {
    std::string domain, subDomain, key;
    std::string suffix;
    std::vector<std::string> values;
  } cases[] = {
      {"", "", "", "", {}},
      {"d", "", "", " WHERE domain = ?", {"d"}},
      {"", "s", "", " WHERE subDomain = ?", {"s"}},
      {"", "", "k", " WHERE key = ?", {"k"}},
      {"d", "s", "", " WHERE domain = ? AND subDomain = ?", {"d", "s"}},
      {"d", "", "k", " WHERE domain = ? AND key = ?", {"d", "k"}},
      {"d", "s", "k", " WHERE domain = ? AND subDomain = ? AND key = ?", {"d", "s", "k"}},
      {"' OR '1'='1",
       "s",
       "k",
       " WHERE domain = ? AND subDomain = ? AND key = ?",
       {"' OR '1'='1", "s", "k"}},
  };
  for (const Case& c : cases) {
    NmdStatement statement("SELECT key FROM nmb_data", {"kept"});
    EXPECT_EQ(createWhereClause(c.domain, c.subDomain, c.key, statement), 0);
    EXPECT_EQ(statement.sql, "SELECT key FROM nmb_data" + c.suffix);
    std::vector<std::string> values = {"kept"};
    values.insert(values.end(), c.values.begin(), c.values.end());
    EXPECT_EQ(statement.values, values);
  }
}

// A connection whose busy handler counts its calls and gives up at once, so
// that each run of a statement meets SQLITE_BUSY exactly once.
TEST(SqlRunnersBusy, ABusyStatementRunsSixTimesThenAnswersBusy) {
  platform::SetSetting(platform::settings::kNmbBusyPauseUs, "1000");
  std::string path = vorbtest::MakeTempDir("busy") + "/t.db";
  ASSERT_TRUE(storetest::SqliteShell(path, "CREATE TABLE t (x);"));
  storetest::SqliteSession holder(path);
  ASSERT_TRUE(holder.Run("BEGIN EXCLUSIVE;"));

  Connection db = Open(path);
  int calls = 0;
  sqlite3_busy_handler(
      db.get(),
      [](void* count, int) -> int {
        ++*static_cast<int*>(count);
        return 0;
      },
      &calls);
  std::string text;
  EXPECT_EQ(executeGeneralSQLQuery(db.get(), NmdStatement("SELECT count(*) FROM t"), &text),
            NMD_BUSY);
  EXPECT_EQ(calls, 6);

  platform::SetSetting(platform::settings::kNmbBusyTries, "2");
  calls = 0;
  std::vector<nmbData> rows;
  EXPECT_EQ(executeNmbDataSQLQuery(db.get(), NmdStatement("SELECT x AS key FROM t"), &rows),
            NMD_BUSY);
  EXPECT_EQ(calls, 2);

  ASSERT_TRUE(holder.Run("INSERT INTO t VALUES ('k'); COMMIT;"));
  EXPECT_EQ(executeNmbDataSQLQuery(db.get(), NmdStatement("SELECT x AS key FROM t"), &rows),
            NMD_OK);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].key, "k");
}
