/*
 * Runs a cache of prepared statements against in-memory SQLite databases and pins when it reuses a
 * statement, what it answers when there is none, and when it lets go. Closing a connection is the
 * probe: sqlite3_close refuses while a statement is unfinalized, so its answer shows whether the
 * cache still holds one.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "prefstore/db/NmdStatementCache.h"

TEST(NmdStatementCache, KeepsOneStatementPerTextUntilCleared) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  NmdStatementCache cache;
  int code = -1;
  sqlite3_stmt* first = cache.Get(db, "SELECT 1", code);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(code, SQLITE_OK);
  EXPECT_EQ(cache.Get(db, "SELECT 1", code), first);
  EXPECT_NE(cache.Get(db, "SELECT 2", code), first);

  EXPECT_EQ(cache.Get(db, "SELECT * FROM missing", code), nullptr);
  EXPECT_EQ(code, SQLITE_ERROR);
  // SQLite prepares a text without any SQL to a null statement and still answers SQLITE_OK, so
  // callers must read code to tell this from an error.
  EXPECT_EQ(cache.Get(db, "-- only a comment", code), nullptr);
  EXPECT_EQ(code, SQLITE_OK);

  // Kept statements hold the connection open.
  EXPECT_EQ(sqlite3_close(db), SQLITE_BUSY);
  cache.Clear();
  EXPECT_EQ(sqlite3_close(db), SQLITE_OK);
}

TEST(NmdStatementCache, DropsTheStatementsOfAnotherConnection) {
  sqlite3* one = nullptr;
  sqlite3* two = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &one), SQLITE_OK);
  ASSERT_EQ(sqlite3_open(":memory:", &two), SQLITE_OK);
  NmdStatementCache cache;
  int code = -1;
  ASSERT_NE(cache.Get(one, "SELECT 1", code), nullptr);
  sqlite3_stmt* onTwo = cache.Get(two, "SELECT 1", code);
  ASSERT_NE(onTwo, nullptr);
  EXPECT_EQ(sqlite3_db_handle(onTwo), two);
  // This close succeeds only if the Get on the second connection already finalized the statement
  // of the first.
  EXPECT_EQ(sqlite3_close(one), SQLITE_OK);
  cache.Clear();
  EXPECT_EQ(sqlite3_close(two), SQLITE_OK);
}
