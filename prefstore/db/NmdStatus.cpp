/*
 * Folds SQLite's many result codes into the few statuses on which the database layer's callers
 * act.
 */
#include "prefstore/db/NmdStatus.h"

#include <sqlite3.h>

NmdStatus nmdErrSqliteErrMap(int sqliteCode) {
  // The low byte holds the primary code: SQLITE_IOERR_READ is 266 (0x10A), which masks to 10,
  // SQLITE_IOERR, and so gives NMD_IO_ERROR.
  switch (sqliteCode & 0xFF) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE:
      return NMD_OK;
    case SQLITE_PERM:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_AUTH:
      return NMD_PERMISSION_DENIED;
    case SQLITE_BUSY:
      return NMD_BUSY;
    case SQLITE_NOMEM:
      return NMD_NO_MEMORY;
    case SQLITE_IOERR:
    case SQLITE_FULL:
      return NMD_IO_ERROR;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return NMD_CORRUPT;
    case SQLITE_NOTFOUND:
    case SQLITE_EMPTY:
      return NMD_NOT_FOUND;
    case SQLITE_CONSTRAINT:
      return NMD_CONSTRAINT;
    default:
      return NMD_FAILED;
  }
}
