#pragma once
// NmdStatus: the result of every operation and statement runner of the
// preferences store's database layer, and the one table that turns an SQLite
// result code into it. The store interface recovers from 1 and 18 and tries
// its database call once more.

enum NmdStatus : int {
  NMD_OK = 0,
  // No open database.
  NMD_NOT_INITIALIZED = 1,
  NMD_NO_MEMORY = 3,
  // Disk input/output error or disk full.
  NMD_IO_ERROR = 4,
  NMD_CONSTRAINT = 6,
  // SQLITE_NOTFOUND and SQLITE_EMPTY.
  NMD_NOT_FOUND = 8,
  // An empty or missing argument.
  NMD_INVALID_ARGUMENTS = 10,
  // No permission, read-only database, file cannot be opened, authorisation refused.
  NMD_PERMISSION_DENIED = 11,
  // Every other failure, SQL errors included.
  NMD_FAILED = 12,
  // The database stayed locked by another connection through every try.
  NMD_BUSY = 14,
  // The store file is absent and is not to be created, or making its folder failed.
  NMD_NOT_PRESENT = 17,
  // The file is damaged, not a database, or lacks the store's tables.
  NMD_CORRUPT = 18,
  // Beginning or ending a transaction failed.
  NMD_TRANSACTION_FAILED = 19,
};

// The status of an SQLite result code; extended codes count by their primary
// code (the low byte).
NmdStatus nmdErrSqliteErrMap(int sqliteCode);
