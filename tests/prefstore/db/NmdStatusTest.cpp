#include <gtest/gtest.h>

#include "prefstore/db/NmdStatus.h"

TEST(NmdStatus, SqliteCodesMapByTheirPrimaryCode) {
  struct Case {
    int sqliteCode;
    NmdStatus status;
  } cases[] = {
      {0, NMD_OK},
      {100, NMD_OK},
      {101, NMD_OK},
      {3, NMD_PERMISSION_DENIED},
      {8, NMD_PERMISSION_DENIED},
      {14, NMD_PERMISSION_DENIED},
      {23, NMD_PERMISSION_DENIED},
      {5, NMD_BUSY},
      {7, NMD_NO_MEMORY},
      {10, NMD_IO_ERROR},
      {13, NMD_IO_ERROR},
      {11, NMD_CORRUPT},
      {26, NMD_CORRUPT},
      {12, NMD_NOT_FOUND},
      {16, NMD_NOT_FOUND},
      {19, NMD_CONSTRAINT},
      {1, NMD_FAILED},
      {2, NMD_FAILED},
      {21, NMD_FAILED},
      {6, NMD_FAILED},
      // Extended codes: SQLITE_IOERR_READ, SQLITE_BUSY_SNAPSHOT, SQLITE_CANTOPEN_ISDIR,
      // SQLITE_CORRUPT_VTAB, SQLITE_READONLY_DBMOVED, SQLITE_CONSTRAINT_PRIMARYKEY.
      {266, NMD_IO_ERROR},
      {517, NMD_BUSY},
      {526, NMD_PERMISSION_DENIED},
      {267, NMD_CORRUPT},
      {1032, NMD_PERMISSION_DENIED},
      {1555, NMD_CONSTRAINT},
  };
  for (const Case& c : cases) EXPECT_EQ(nmdErrSqliteErrMap(c.sqliteCode), c.status) << c.sqliteCode;
}
