#pragma once
// nmbDb: the database layer of the preferences store. One object per store
// reference, holding at most one SQLite connection to the store file.
//
// It creates the schema in a new or empty file, checks it in an existing
// one, writes, reads, lists and deletes records (every caller's text a bound
// value, column names only from the four of nmb_data), and replaces the file
// when it is really damaged: SQLite finds it corrupt or not a database, or
// the store's tables are missing. The damaged file is kept beside the new one
// as its damaged copy, and every record still readable from it is carried into
// the new file (prefstore/db/StoreSalvage.h). Any other failure (busy after every try,
// I/O error, no memory, cannot open) is returned as its status and the file
// is kept. The first permission failure of a write in the process deletes
// and re-creates the file once. A replaced file takes its "-journal", "-wal"
// and "-shm" companions with it; a new file gets mode 0600. Only the file
// that the connection opened is ever deleted: a store that another process
// has meanwhile put at the path is opened instead.
//
// A locked file is waited for by SQLite's busy time-out per statement, and
// every statement and close is tried up to NmdBusyTries() times with a pause
// after each SQLITE_BUSY (prefstore/db/NmdRetry.h).
//
// Threads: no lock of its own; an object is used by one thread at a time.
// Several objects, in one process or in several, share the file through
// SQLite's file locking. m_RecreateFileOnPermIssue is process-wide and atomic.

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "prefstore/db/NmdStatement.h"
#include "prefstore/db/NmdStatementCache.h"
#include "prefstore/db/NmdStatus.h"
#include "prefstore/db/SqlRunners.h"
#include "prefstore/db/StoreFile.h"
#include "prefstore/db/nmbData.h"

struct sqlite3;

class nmbDb {
 public:
  nmbDb();
  // Closes an open database (its status is not looked at).
  ~nmbDb();
  nmbDb(const nmbDb&) = delete;
  nmbDb& operator=(const nmbDb&) = delete;

  // Opens the store file at `path`, creating it with its folder chain when
  // absent; a damaged file is replaced once. An open session answers 0.
  NmdStatus nmd_openSession(const std::string& path);
  // Opens (and, with `create`, creates) the database at `path` and checks
  // its schema; on success `path` becomes the layer's database path.
  NmdStatus nmd_initDbWithPath(const std::string& path, bool create);
  // Creates the schema in a database without schema objects, else checks
  // that the store's tables are there and reads the versions.
  NmdStatus nmd_createUpdateDb();
  // Closes the database; 0 when none is open. On failure the handle stays.
  NmdStatus nmd_closeSession();
  bool nmd_isInitialized();

  // The transaction statements: the command, then the name in double quotes.
  NmdStatus nmd_beginTransaction(const std::string& name);
  NmdStatus nmd_rollbackTransaction(const std::string& name);
  NmdStatus nmd_endTransaction(const std::string& name);
  NmdStatus executeTransaction(const std::string& command, const std::string& name);

  // The meta values; a missing row leaves its text empty.
  NmdStatus nmd_getNmdSchemaVersion(std::string& version, std::string& compatibility);
  NmdStatus nmd_createNMDSchema();
  NmdStatus nmd_updateNMDSchema();

  // Inserts or replaces one record in a transaction; the value may be empty.
  NmdStatus nmd_setValueWithFields(const std::string& domain, const std::string& subDomain,
                                   const std::string& key, const std::string& value);
  NmdStatus nmd_setValueWithFieldsNoTransaction(const std::string& domain,
                                                const std::string& subDomain,
                                                const std::string& key, const std::string& value);
  // The value of one record; `value` is unchanged when there is none.
  NmdStatus nmd_getValueWithFields(const std::string& domain, const std::string& subDomain,
                                   const std::string& key, std::string* value);
  // Appends the rows of nmb_data that match the non-empty texts, with the
  // listed columns ("domain", "subDomain", "key", "value"), in no order.
  // `unused` has no effect.
  NmdStatus nmd_getRecordsWithFields(const std::vector<std::string>& columns,
                                     const std::string& domain, const std::string& subDomain,
                                     const std::string& key, std::vector<nmbData>& rows,
                                     bool unused = false);
  // The same listing handed to `sink` row by row, straight from the
  // statement (SqlRunners.h), with nothing collected in between.
  NmdStatus nmd_listRecordsWithFields(const std::vector<std::string>& columns,
                                      const std::string& domain, const std::string& subDomain,
                                      const std::string& key, NmbDataSink sink, void* context);
  // Deletes the records of the domain and sub-domain (and key, when it is not
  // empty) in a transaction; deleting nothing is a success.
  NmdStatus nmd_deleteRecordWithFields(const std::string& domain, const std::string& subDomain,
                                       const std::string& key);
  NmdStatus nmd_deleteRecordWithFieldsNoTransaction(const std::string& domain,
                                                    const std::string& subDomain,
                                                    const std::string& key);

  // Writes and deletes a probe record.
  NmdStatus nmd_checkDBfileWriteable();
  // Closes, deletes and re-creates a damaged store file; when the file
  // resists deletion a re-creation is left pending.
  NmdStatus nmd_tryDBDeleteRecreate();
  // Re-opens the file when a re-creation is pending; 0 when none is.
  NmdStatus nmd_consumeRecreatedDB();

  // True until the first permission recovery of a write in the process.
  static std::atomic<bool> m_RecreateFileOnPermIssue;

 private:
  struct Closer {
    void operator()(sqlite3* db) const;
  };

  // Runs a statement on the open connection with its kept statements.
  NmdStatus run(const NmdStatement& statement, std::string* text);
  // The SQL text of a listing of these columns with a condition on each
  // non-empty text, built once per shape; null for a column outside the four.
  const std::string* listingSql(const std::vector<std::string>& columns, const std::string& domain,
                                const std::string& subDomain, const std::string& key);
  // `statement` = the listing with its bound texts; false (logged) for no
  // column or one outside the four.
  bool listingStatement(const std::vector<std::string>& columns, const std::string& domain,
                        const std::string& subDomain, const std::string& key,
                        NmdStatement& statement);
  // sqlite3_close once (the kept statements finalized first); on success the
  // handle is released.
  int closeOnce();
  // Sets the damaged file aside (removes it when it cannot be moved); the
  // next store opened at the path receives its readable records.
  prefstore::StoreFileRemoval setAsideDamagedFile(
      const std::string& path, const std::optional<prefstore::StoreFileIdentity>& damaged);

  std::unique_ptr<sqlite3, Closer> handle;
  // Declared after the handle: destroyed, and so finalized, before it.
  NmdStatementCache statements;
  // Listing texts by shape: the columns' places among the four, then which
  // of the three conditions are present.
  std::vector<std::pair<std::string, std::string>> listings;
  std::string databasePath;
  // The file opened at databasePath; nothing when another process replaced
  // the entry while it was being opened.
  std::optional<prefstore::StoreFileIdentity> openedFile;
  // The damaged copy whose records the next store opened at its path receives.
  std::optional<std::string> salvageFrom;
  bool recreatePending = false;
};
