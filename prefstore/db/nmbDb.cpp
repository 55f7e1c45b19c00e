#include "prefstore/db/nmbDb.h"

#include <sqlite3.h>

#include <cstdlib>

#include "prefstore/StoreLog.h"
#include "prefstore/db/FileAttributes.h"
#include "prefstore/db/NmdRetry.h"
#include "prefstore/db/NmdStatement.h"
#include "prefstore/db/NmdTransaction.h"
#include "prefstore/db/SqlRunners.h"
#include "prefstore/db/StoreFile.h"
#include "prefstore/db/StoreSalvage.h"
#include "utils/native/DirectoryOperations.h"
#include "utils/native/NativeConversions.h"
#include "utils/native/PathExistence.h"
#include "utils/native/PathsAndVolumes.h"

// Shared by all connections of the process. A write that is refused for permissions takes the flag
// with an atomic exchange, so of several threads failing together just one deletes and recreates
// the file.
std::atomic<bool> nmbDb::m_RecreateFileOnPermIssue{true};

namespace {

const std::string kSetValueTransaction = "setValueTransaction";
// The space is allowed because executeTransaction puts the name in double quotes.
const std::string kCreateTransaction = "CREATE DB";
const std::string kCheckTransaction = "checkSchemaTransaction";

// What each operation's transaction logs when it cannot begin, roll back or end.
constexpr NmdLadderTexts kCheckTexts{vorb::WARN, nullptr, nullptr, nullptr};
constexpr NmdLadderTexts kCreateTexts{vorb::WARN, "Failed in begin db create transaction", nullptr,
                                      "Failed in end nmb db creation"};
constexpr NmdLadderTexts kSetTexts{
    vorb::ERROR, "Failed in begin set transaction in nmd_setValueWithFields with error as : %d",
    "Failed in rollback set transaction in nmd_setValueWithFields",
    "Failed in end set transaction in nmd_setValueWithFields with error: %d"};
constexpr NmdLadderTexts kDeleteTexts{
    vorb::ERROR, "Failed in begin set transaction in nmd_deleteRecordWithFields with error as : %d",
    "Failed in rollback set transaction in nmd_deleteRecordWithFields",
    "Failed in end set transaction in nmd_deleteRecordWithFields with error: %d"};

const char kCreateDataTable[] =
    "CREATE TABLE IF NOT EXISTS nmb_data ( domain varchar(25), subDomain varchar(25), key "
    "varchar(100), value "
    "TEXT, PRIMARY KEY (domain, subDomain, key) );";
const char kCreateMetaTable[] =
    "CREATE TABLE IF NOT EXISTS nmb_meta ( key varchar(25), value TEXT, constraint pk PRIMARY KEY "
    "(key) )";
const char kWriteMeta[] = "INSERT OR REPLACE INTO nmb_meta (key,value) VALUES (?, ?)";
const char kWriteRecord[] =
    "INSERT OR REPLACE INTO nmb_data (domain, subDomain, key, value) VALUES (?, ?, ?, ?)";
const char kReadValue[] =
    "SELECT value FROM nmb_data WHERE domain = ? AND subDomain = ? AND key = ?";
const char kCountStoreTables[] =
    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('nmb_data', 'nmb_meta')";

// The four column names that may enter a statement, in their one spelling.
const char* const kColumns[] = {"domain", "subDomain", "key", "value"};

// More listing shapes than the store makes; a full set starts afresh.
constexpr size_t kMaxListings = 16;

// The place of a column name among the four, or -1.
int WhitelistedColumnPlace(const std::string& name) {
  // The place found here, 0 to 3, also serves as a digit of the listing shape in listingSql. The
  // comparison is exact, so "subdomain" is refused.
  for (int i = 0; i < 4; ++i)
    if (name == kColumns[i]) return i;
  return -1;
}

NmdStatement DeleteStatement(const std::string& domain, const std::string& subDomain,
                             const std::string& key) {
  NmdStatement statement("DELETE FROM nmb_data");
  createWhereClause(domain, subDomain, key, statement);
  return statement;
}

}  // namespace

// Unlike the sqlite3_close in closeOnce, the v2 call accepts a connection with unfinished
// statements and frees it once the last of them is finalized, so it suits a deleter that cannot
// report failure.
void nmbDb::Closer::operator()(sqlite3* db) const { sqlite3_close_v2(db); }

nmbDb::nmbDb() = default;

nmbDb::~nmbDb() {
  // When even the repeated close fails, the handle stays set and its Closer disposes of the
  // connection as the member is destroyed.
  if (handle) nmd_closeSession();
}

NmdStatus nmbDb::run(const NmdStatement& statement, std::string* text) {
  return executeGeneralSQLQuery(handle.get(), statement, text, &statements);
}

int nmbDb::closeOnce() {
  // Cached statements belong to the connection, and sqlite3_close answers SQLITE_BUSY while one is
  // left, so the cache is emptied first.
  statements.Clear();
  int code = sqlite3_close(handle.get());
  // SQLite has freed the connection by now; release keeps the Closer from closing it a second
  // time. After a failed close the handle stays valid and can be tried again.
  if (code == SQLITE_OK) handle.release();
  return code;
}

bool nmbDb::nmd_isInitialized() { return handle != nullptr; }

NmdStatus nmbDb::nmd_openSession(const std::string& path) {
  if (handle) {
    NMB_LOG_INFO("NMB db session is already initialized in nmd_openSession");
    return NMD_OK;
  }
  std::string nativePath;
  if (!utilGetNativeStringFromArray(path.c_str(), nativePath)) {
    NMB_LOG_INFO("Failed in converting nmb db path from string to wide");
    return NMD_FAILED;
  }
  NmdStatus status;
  if (utilFileExitsAtPath(nativePath)) {
    setFileAttributesToDefault(nativePath);
    status = nmd_initDbWithPath(path, false);
  } else {
    status = nmd_initDbWithPath(path, true);
  }
  // Only a damaged file is made anew. The failed open has removed it, unless
  // it resisted or another process has put a new store in its place; either
  // is opened once more.
  if (status != NMD_CORRUPT) return status;
  if (!utilPathExists(nativePath))
    NMB_LOG_INFO(
        "Deleted nmb.db file with incorrect permissions now recreating one with default "
        "permissions");
  return nmd_initDbWithPath(path, true);
}

NmdStatus nmbDb::nmd_initDbWithPath(const std::string& path, bool create) {
  if (path.empty()) return NMD_INVALID_ARGUMENTS;
  std::string nativePath;
  if (!utilGetNativeStringFromArray(path.c_str(), nativePath)) {
    NMB_LOG_WARN("Failed while converting dbPath from string to NativeString");
    return NMD_FAILED;
  }
  if (!utilFileExitsAtPath(nativePath)) {
    if (!create) {
      NMB_LOG_WARN("NMB db file is not present at path:%s", nativePath.c_str());
      return NMD_NOT_PRESENT;
    }
    std::string folder = nativePath;
    if (!utilRemoveFileSpec(folder)) {
      NMB_LOG_ERROR("Failed in removing db name from its path");
      return NMD_NOT_PRESENT;
    }
    if (!utilCreateDirectoryPath(folder)) {
      NMB_LOG_ERROR("Failed in directory creation at path");
      return NMD_NOT_PRESENT;
    }
    if (!prefstore::CreateEmptyStoreFile(nativePath)) {
      NMB_LOG_WARN("Failed in creating nmb database file at path:%s", nativePath.c_str());
      return NMD_PERMISSION_DENIED;
    }
  }
  std::optional<prefstore::StoreFileIdentity> before = prefstore::StoreFileIdentityOf(nativePath);
  sqlite3* raw = nullptr;
  // The file exists by now (made 0600 above when it was missing); opening
  // without the create flag keeps SQLite from making one with other modes if
  // it vanished meanwhile.
  int code = sqlite3_open_v2(nativePath.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
  std::unique_ptr<sqlite3, Closer> opened(raw);
  std::optional<prefstore::StoreFileIdentity> after = prefstore::StoreFileIdentityOf(nativePath);
  std::optional<prefstore::StoreFileIdentity> openedIdentity;
  if (before && after && *before == *after) openedIdentity = before;
  if (code != SQLITE_OK) {
    NMB_LOG_WARN("Failed in opening nmb database error:%d  errorMsg:%s", code, sqlite3_errmsg(raw));
    return nmdErrSqliteErrMap(code);
  }
  if (sqlite3_busy_timeout(raw, prefstore::NmdBusyTimeoutMs()) != SQLITE_OK)
    NMB_LOG_WARN("Failed in setting timeout for the database");
  statements.Clear();
  handle = std::move(opened);
  NmdStatus status = nmd_createUpdateDb();
  if (status != NMD_OK) {
    if (closeOnce() != SQLITE_OK) {
      NMB_LOG_WARN("Failed in closing sqlite db in nmd_initDbWithPath");
      handle.reset();
    }
    if (status == NMD_CORRUPT) setAsideDamagedFile(nativePath, openedIdentity);
    return status;
  }
  databasePath = path;
  openedFile = openedIdentity;
  // The damaged copy of this path only: another store never receives it.
  if (salvageFrom && *salvageFrom == prefstore::DamagedCopyPath(nativePath)) {
    const int carried = prefstore::CarryReadableRecords(*salvageFrom, handle.get());
    if (carried < 0) {
      NMB_LOG_WARN(
          "Failed in carrying the readable records of the damaged nmb.db file into the new one");
    } else {
      NMB_LOG_INFO("Carried %d readable records of the damaged nmb.db file into the new one",
                   carried);
    }
    salvageFrom.reset();
  }
  return NMD_OK;
}

prefstore::StoreFileRemoval nmbDb::setAsideDamagedFile(
    const std::string& path, const std::optional<prefstore::StoreFileIdentity>& damaged) {
  bool setAside = false;
  prefstore::StoreFileRemoval removal =
      prefstore::SetAsideDamagedStoreFile(path, damaged, setAside);
  if (setAside) salvageFrom = prefstore::DamagedCopyPath(path);
  return removal;
}

// Decides by the number of schema entries whether the file is new or an existing store, then
// creates or checks the schema accordingly.
NmdStatus nmbDb::nmd_createUpdateDb() {
  if (!handle) {
    NMB_LOG_WARN("NMB db is not initialized in nmd_createUpdateDb");
    return NMD_NOT_INITIALIZED;
  }
  // The checks of an existing store read under one shared lock (without
  // one when it cannot be had: they read all the same).
  NmdTransaction reading(*this, kCheckTransaction, kCheckTexts);
  std::string count;
  NmdStatus status = run(NmdStatement("select count(*) from sqlite_master"), &count);
  if (status != NMD_OK) {
    NMB_LOG_WARN("Failed in looking for nmb_data table");
    reading.end();
    return status;
  }
  // A freshly made empty file gives "0". A complete store gives "4": two tables and the automatic
  // index of each primary key.
  if (count == "0") {
    // The reading transaction has to end first, since nmd_createNMDSchema begins its own and
    // SQLite refuses a BEGIN inside a transaction.
    reading.end();
    return nmd_createNMDSchema();
  }
  status = nmd_updateNMDSchema();
  reading.end();
  return status;
}

NmdStatus nmbDb::nmd_createNMDSchema() {
  if (!handle) {
    NMB_LOG_WARN("NMB db is not initialized in nmd_createNMDSchema");
    return NMD_NOT_INITIALIZED;
  }
  NmdTransaction creation(*this, kCreateTransaction, kCreateTexts);
  NmdStatus status = creation.begun();
  if (status != NMD_OK) return status;
  if ((status = run(NmdStatement(kCreateDataTable), nullptr)) != NMD_OK) {
    NMB_LOG_WARN("Failed in create nmb_data table creation");
  } else if ((status = run(NmdStatement(kCreateMetaTable), nullptr)) != NMD_OK) {
    NMB_LOG_WARN("Failed in create nmb_meta table creation");
  } else if ((status = run(NmdStatement(kWriteMeta, {"schema_version", "1"}), nullptr)) == NMD_OK) {
    status = run(NmdStatement(kWriteMeta, {"schema_compatibility_version", "1"}), nullptr);
  }
  if (status != NMD_OK) {
    creation.rollback();
    return status;
  }
  return creation.end() == NMD_OK ? NMD_OK : NMD_TRANSACTION_FAILED;
}

NmdStatus nmbDb::nmd_getNmdSchemaVersion(std::string& version, std::string& compatibility) {
  if (!handle) {
    NMB_LOG_WARN("NMB db is not initialized in nmd_getNmdSchemaVersion");
    return NMD_NOT_INITIALIZED;
  }
  NmdStatus status =
      run(NmdStatement("SELECT value FROM nmb_meta WHERE key='schema_version'"), &version);
  if (status != NMD_OK) return status;
  return run(NmdStatement("SELECT value FROM nmb_meta WHERE key='schema_compatibility_version'"),
             &compatibility);
}

NmdStatus nmbDb::nmd_updateNMDSchema() {
  if (!handle) {
    NMB_LOG_WARN("NMB db is not initialized in nmd_updateNMDSchema");
    return NMD_NOT_INITIALIZED;
  }
  std::string tables;
  NmdStatus status = run(NmdStatement(kCountStoreTables), &tables);
  if (status != NMD_OK) {
    NMB_LOG_WARN("Failed in looking for nmb_data table");
    return status;
  }
  if (tables != "2") {
    NMB_LOG_WARN("NMB db does not hold the nmb_data and nmb_meta tables");
    return NMD_CORRUPT;
  }
  std::string version, compatibility;
  status = nmd_getNmdSchemaVersion(version, compatibility);
  if (status != NMD_OK) {
    NMB_LOG_WARN("Failed in retreiving the current db version");
    return status;
  }
  if (std::atoi(compatibility.c_str()) < 1 || std::atoi(version.c_str()) < 1) {
    NMB_LOG_INFO(
        "Db version is less than the version expected by library, functionality not implemented "
        "yet");
  } else {
    NMB_LOG_INFO(
        "Schema version and schema compatibility version are same or greater than current\n");
  }
  return NMD_OK;
}

// Closing a closed session succeeds. If the close fails, the connection stays open with an empty
// cache; databasePath and openedFile are kept in either case, and nmd_tryDBDeleteRecreate needs
// them afterwards.
NmdStatus nmbDb::nmd_closeSession() {
  if (!handle) return NMD_OK;
  int tries = prefstore::NmdBusyTries();
  int code = SQLITE_OK;
  for (int i = 0; i < tries; ++i) {
    code = closeOnce();
    if (code == SQLITE_OK) return NMD_OK;
    // The low byte of an extended result code is its primary code: SQLITE_BUSY_RECOVERY is 261,
    // and 261 & 0xFF is 5, SQLITE_BUSY. Other errors would not go away by waiting, so they end the
    // loop.
    if ((code & 0xFF) != SQLITE_BUSY) break;
    prefstore::NmdBusyPause();
  }
  NMB_LOG_WARN("Failed to close nmb database with sqliteCloseStatus as %d", code);
  return nmdErrSqliteErrMap(code);
}

NmdStatus nmbDb::executeTransaction(const std::string& command, const std::string& name) {
  if (!handle) {
    NMB_LOG_WARN("NMB db is not initialized in nmd_beginTransaction");
    return NMD_NOT_INITIALIZED;
  }
  if (name.empty() || command.empty()) {
    NMB_LOG_WARN("Invalid arguments to nmd begin transaction");
    return NMD_INVALID_ARGUMENTS;
  }
  std::string sql = command + "\"";
  // A transaction name cannot be bound as a value, so it is written as a quoted identifier with
  // inner quotes doubled: the name a"b becomes "a""b".
  for (char c : name) {
    if (c == '"') sql += '"';
    sql += c;
  }
  sql += "\"";
  return run(NmdStatement(sql), nullptr);
}

NmdStatus nmbDb::nmd_beginTransaction(const std::string& name) {
  // A plain BEGIN is deferred in SQLite: no lock is taken until the first read or write, so a busy
  // store can still refuse the first statement after a successful begin.
  return executeTransaction("BEGIN TRANSACTION ", name);
}

NmdStatus nmbDb::nmd_rollbackTransaction(const std::string& name) {
  return executeTransaction("ROLLBACK TRANSACTION ", name);
}

NmdStatus nmbDb::nmd_endTransaction(const std::string& name) {
  return executeTransaction("END TRANSACTION ", name);
}

NmdStatus nmbDb::nmd_setValueWithFields(const std::string& domain, const std::string& subDomain,
                                        const std::string& key, const std::string& value) {
  if (!handle) {
    NMB_LOG_WARN("NMB db is not initialized in nmd_setValueWithFields");
    return NMD_NOT_INITIALIZED;
  }
  if (domain.empty() || subDomain.empty() || key.empty()) {
    NMB_LOG_WARN("Invalid arguments to nmd_setValueWithFields");
    return NMD_INVALID_ARGUMENTS;
  }
  NmdTransaction writing(*this, kSetValueTransaction, kSetTexts);
  if (writing.begun() != NMD_OK) return NMD_TRANSACTION_FAILED;
  NmdStatus status = run(NmdStatement(kWriteRecord, {domain, subDomain, key, value}), nullptr);
  if (status == NMD_PERMISSION_DENIED && m_RecreateFileOnPermIssue.exchange(false)) {
    NMB_LOG_INFO("Permission issue while setting value in database");
    // Finished on this connection, before it is closed and another opened.
    writing.abandon();
    if (closeOnce() != SQLITE_OK) {
      NMB_LOG_ERROR("Failed in closing the database");
      return NMD_PERMISSION_DENIED;
    }
    const std::string path = databasePath;
    switch (prefstore::RemoveDamagedStoreFile(path, openedFile)) {
      case prefstore::StoreFileRemoval::kRemoved:
        NMB_LOG_INFO(
            "Deleted nmb.db file with incorrect permissions now recreating one with default "
            "permissions");
        nmd_initDbWithPath(path, true);
        break;
      case prefstore::StoreFileRemoval::kReplaced:
        nmd_initDbWithPath(path, true);
        break;
      case prefstore::StoreFileRemoval::kFailed:
        NMB_LOG_ERROR("Failed in deleting the database file");
        break;
    }
    return NMD_PERMISSION_DENIED;
  }
  if (status != NMD_OK) {
    NMB_LOG_ERROR("Failed in setting value for key in nmd_setValueWithFields with error as : %d",
                  status);
    writing.rollback();
    return status;
  }
  return writing.end() == NMD_OK ? NMD_OK : NMD_TRANSACTION_FAILED;
}

NmdStatus nmbDb::nmd_setValueWithFieldsNoTransaction(const std::string& domain,
                                                     const std::string& subDomain,
                                                     const std::string& key,
                                                     const std::string& value) {
  if (!handle) {
    NMB_LOG_WARN("NMB db is not initialized in nmd_setValueWithFields");
    return NMD_NOT_INITIALIZED;
  }
  if (domain.empty() || subDomain.empty() || key.empty()) {
    NMB_LOG_WARN("Invalid arguments to nmd_setValueWithFields");
    return NMD_INVALID_ARGUMENTS;
  }
  NmdStatus status = run(NmdStatement(kWriteRecord, {domain, subDomain, key, value}), nullptr);
  if (status != NMD_OK)
    NMB_LOG_ERROR("Failed in setting value for key in nmd_setValueWithFields with error as : %d",
                  status);
  return status;
}

NmdStatus nmbDb::nmd_getValueWithFields(const std::string& domain, const std::string& subDomain,
                                        const std::string& key, std::string* value) {
  if (!handle) {
    NMB_LOG_WARN("NMB db is not initialized in nmd_getValueWithFields");
    return NMD_NOT_INITIALIZED;
  }
  if (domain.empty() || subDomain.empty() || key.empty()) {
    NMB_LOG_WARN("Invalid arguments to nmd_getValueWithFields");
    return NMD_INVALID_ARGUMENTS;
  }
  // All three key parts are given, so the primary key allows at most one row and the text cannot
  // be overwritten by a second one.
  return run(NmdStatement(kReadValue, {domain, subDomain, key}), value);
}

NmdStatus nmbDb::nmd_getRecordsWithFields(const std::vector<std::string>& columns,
                                          const std::string& domain, const std::string& subDomain,
                                          const std::string& key, std::vector<nmbData>& rows,
                                          bool) {
  NmdStatement statement;
  if (!listingStatement(columns, domain, subDomain, key, statement)) return NMD_INVALID_ARGUMENTS;
  return executeNmbDataSQLQuery(handle.get(), statement, &rows, &statements);
}

NmdStatus nmbDb::nmd_listRecordsWithFields(const std::vector<std::string>& columns,
                                           const std::string& domain, const std::string& subDomain,
                                           const std::string& key, NmbDataSink sink,
                                           void* context) {
  NmdStatement statement;
  if (!listingStatement(columns, domain, subDomain, key, statement)) return NMD_INVALID_ARGUMENTS;
  return executeNmbDataSQLRows(handle.get(), statement, sink, context, &statements);
}

bool nmbDb::listingStatement(const std::vector<std::string>& columns, const std::string& domain,
                             const std::string& subDomain, const std::string& key,
                             NmdStatement& statement) {
  const std::string* sql = columns.empty() ? nullptr : listingSql(columns, domain, subDomain, key);
  if (sql == nullptr) {
    NMB_LOG_WARN("Invalid arguments to nmd_getRecordsWithFields");
    return false;
  }
  statement.sql = *sql;
  if (domain.empty() && subDomain.empty() && key.empty()) {
    createWhereClause(domain, subDomain, key, statement);  // only its note that no clause is needed
    return true;
  }
  for (const std::string* text : {&domain, &subDomain, &key})
    if (!text->empty()) statement.values.push_back(*text);
  return true;
}

const std::string* nmbDb::listingSql(const std::vector<std::string>& columns,
                                     const std::string& domain, const std::string& subDomain,
                                     const std::string& key) {
  std::string shape;
  for (const std::string& name : columns) {
    int place = WhitelistedColumnPlace(name);
    if (place < 0) return nullptr;
    shape += static_cast<char>('0' + place);
  }
  shape += '/';
  shape += static_cast<char>('0' + (domain.empty() ? 0 : 1) + (subDomain.empty() ? 0 : 2) +
                             (key.empty() ? 0 : 4));
  for (const auto& listing : listings)
    if (listing.first == shape) return &listing.second;
  NmdStatement statement("SELECT ");
  for (size_t i = 0; i < columns.size(); ++i) {
    if (i > 0) statement.sql += ", ";
    statement.sql += kColumns[WhitelistedColumnPlace(columns[i])];
  }
  statement.sql += " FROM nmb_data";
  // The conditions with stand-ins: the values themselves are bound at each run.
  const std::string present = "?";
  if (!domain.empty() || !subDomain.empty() || !key.empty())
    createWhereClause(domain.empty() ? std::string() : present,
                      subDomain.empty() ? std::string() : present,
                      key.empty() ? std::string() : present, statement);
  if (listings.size() >= kMaxListings) listings.clear();
  listings.emplace_back(std::move(shape), std::move(statement.sql));
  return &listings.back().second;
}

NmdStatus nmbDb::nmd_deleteRecordWithFields(const std::string& domain, const std::string& subDomain,
                                            const std::string& key) {
  if (!handle) {
    NMB_LOG_WARN("NMB db is not initialized in nmd_deleteRecordWithFields");
    return NMD_NOT_INITIALIZED;
  }
  if (domain.empty() || subDomain.empty()) {
    NMB_LOG_WARN("Invalid arguments to nmd_deleteRecordWithFields");
    return NMD_INVALID_ARGUMENTS;
  }
  NmdTransaction deleting(*this, kSetValueTransaction, kDeleteTexts);
  if (deleting.begun() != NMD_OK) return NMD_TRANSACTION_FAILED;
  NmdStatus status = run(DeleteStatement(domain, subDomain, key), nullptr);
  if (status != NMD_OK) {
    NMB_LOG_ERROR(
        "Failed in setting value for key in nmd_deleteRecordWithFields with error as : %d", status);
    deleting.rollback();
    return status;
  }
  return deleting.end() == NMD_OK ? NMD_OK : NMD_TRANSACTION_FAILED;
}

NmdStatus nmbDb::nmd_deleteRecordWithFieldsNoTransaction(const std::string& domain,
                                                         const std::string& subDomain,
                                                         const std::string& key) {
  if (!handle) {
    NMB_LOG_WARN("NMB db is not initialized in nmd_deleteRecordWithFieldsNoTransaction");
    return NMD_NOT_INITIALIZED;
  }
  if (domain.empty() || subDomain.empty()) {
    NMB_LOG_WARN(
        "Invalid arguments to nmd_deleteRecordWithFieldsNoTransaction, passed are domain=%s and "
        "subDomain=%s",
        domain.c_str(), subDomain.c_str());
    return NMD_INVALID_ARGUMENTS;
  }
  NmdStatus status = run(DeleteStatement(domain, subDomain, key), nullptr);
  if (status != NMD_OK)
    NMB_LOG_ERROR(
        "Failed in executeGeneralSQLQuery in nmd_deleteRecordWithFields with error as : %d",
        status);
  return status;
}

NmdStatus nmbDb::nmd_checkDBfileWriteable() {
  NmdStatus status =
      nmd_setValueWithFields("DummyDomain", "DummySubDomain", "DummyKey", "DummyValue");
  if (status != NMD_OK) return status;
  if (nmd_deleteRecordWithFields("DummyDomain", "DummySubDomain", "DummyKey") != NMD_OK)
    NMB_LOG_INFO("Failed to delete dummy record entered in nmb.db");
  return NMD_OK;
}

NmdStatus nmbDb::nmd_tryDBDeleteRecreate() {
  if (!handle) {
    NMB_LOG_WARN("NMB db is not initialized in nmd_tryDBDeleteRecreate");
    return NMD_NOT_INITIALIZED;
  }
  NmdStatus closed = nmd_closeSession();
  if (closed != NMD_OK)
    NMB_LOG_WARN("NMB db session closing failed in nmd_tryDBDeleteRecreate with nmdStatus: %d ",
                 closed);
  const std::string path = databasePath;
  switch (setAsideDamagedFile(path, openedFile)) {
    case prefstore::StoreFileRemoval::kFailed:
      recreatePending = true;
      NMB_LOG_INFO(
          "Deletion of corrup nmb.db file failed in nmd_tryDBDeleteRecreate - there might be other "
          "open handles");
      return closed;
    case prefstore::StoreFileRemoval::kRemoved:
      NMB_LOG_INFO("Deleted corrupted nmb.db file successfully in nmd_tryDBDeleteRecreate");
      break;
    case prefstore::StoreFileRemoval::kReplaced:
      NMB_LOG_INFO(
          "nmb.db file was replaced meanwhile, opening the new one in nmd_tryDBDeleteRecreate");
      break;
  }
  NmdStatus status = nmd_initDbWithPath(path, true);
  if (status != NMD_OK)
    NMB_LOG_INFO("failed in recreating DB after corrupted DB deletion in nmd_tryDBDeleteRecreate");
  return status;
}

NmdStatus nmbDb::nmd_consumeRecreatedDB() {
  if (!recreatePending) {
    NMB_LOG_TRACE("Sqlite db is already properly initialized so nmd_consumeRecreatedDB is a no-op");
    return NMD_OK;
  }
  const std::string path = databasePath;
  // Without the create flag, a file that has gone missing gives NMD_NOT_PRESENT instead of a new
  // empty store.
  NmdStatus status = nmd_initDbWithPath(path, false);
  if (status == NMD_OK) status = nmd_checkDBfileWriteable();
  if (status == NMD_OK) {
    // Cleared only after both the open and the test write succeeded; until then each further call
    // tries again.
    recreatePending = false;
    return NMD_OK;
  }
  NMB_LOG_TRACE("failed in nmd_initDbWithPath in nmd_consumeRecreatedDB");
  return status == NMD_CORRUPT ? nmd_tryDBDeleteRecreate() : status;
}
