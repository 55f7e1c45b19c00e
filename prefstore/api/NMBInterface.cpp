#include "qltsignin/NMBInterface.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "prefstore/StoreLog.h"
#include "prefstore/api/NMBInternal.h"
#include "prefstore/api/NMBLibStruct.h"
#include "prefstore/crypt/CryptEngine.h"

namespace {

// Holds m_keysLock for a scope.
class KeysLockGuard {
 public:
  // Taking the lock here and freeing it in the destructor covers early returns and exceptions as
  // well.
  KeysLockGuard() { NMBLibStruct::m_keysLock.acquireLock(); }
  ~KeysLockGuard() { NMBLibStruct::m_keysLock.freeLock(); }
  // A copy would free the lock a second time.
  KeysLockGuard(const KeysLockGuard&) = delete;
  KeysLockGuard& operator=(const KeysLockGuard&) = delete;
};

// A private copy of the three keys, so that encrypting and decrypting need not hold the lock.
struct StoreKeys {
  std::string key1;
  std::string key2;
  std::string keyDefault;
};

// The keys as they are now, read under the lock that guards their derivation.
StoreKeys CurrentKeys() {
  // The returned copies are made before guard is destroyed, so the three belong to the same
  // moment.
  KeysLockGuard guard;
  return {NMBLibStruct::Key1, NMBLibStruct::Key2, NMBLibStruct::KeyDefault};
}

// Derives each store key that is still empty; a key that fails stays empty
// and is tried again by the next reference.
void DeriveMissingKeys() {
  KeysLockGuard guard;
  CryptEngine::GenerateHDSerialList();
  if (!NMBLibStruct::Key1.empty() && !NMBLibStruct::Key2.empty() &&
      !NMBLibStruct::KeyDefault.empty())
    return;
  CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
  std::string key;
  if (NMBLibStruct::Key1.empty()) {
    if (engine.generateKey1(key)) {
      NMBLibStruct::Key1 = key;
    } else {
      STORE_LOG_WARN("CryptEngine", "Failed in key1 generation");
    }
  }
  if (NMBLibStruct::Key2.empty()) {
    if (engine.generateKey2(key)) {
      NMBLibStruct::Key2 = key;
    } else {
      STORE_LOG_ERROR("CryptEngine", "Failed in key2 generation");
    }
  }
  if (NMBLibStruct::KeyDefault.empty()) {
    if (engine.generateKey(key)) {
      NMBLibStruct::KeyDefault = key;
    } else {
      STORE_LOG_ERROR("CryptEngine", "Failed in default key generation");
    }
  }
}

// True when the reference has an open database, or a pending re-creation
// could be consumed.
bool IsReady(NMBLibStruct* ref) {
  // The second call runs only when the first says that no database is open.
  return ref->database.nmd_isInitialized() || ref->database.nmd_consumeRecreatedDB() == NMD_OK;
}

// `out` = the plain text of a stored value, tried with Key1, then Key2.
// NMB_OK, NMB_ERROR (no Key2), or NMB_UNDECRYPTABLE after deleting the record
// that no key decrypts.
int DecryptStoredValue(NMBLibStruct* ref, const std::string& domain, const std::string& subDomain,
                       const std::string& key, const std::string& stored, std::string& out) {
  StoreKeys keys = CurrentKeys();
  CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
  engine.keepDecryptionsIn(&ref->decryptions);
  if (keys.key1.empty()) {
    NMB_LOG_WARN("key1 is empty");
  } else if (engine.initialize(CE_ENCRYPTION_DEFAULT, keys.key1) &&
             engine.decrypt(stored, out) == CE_SUCCESS) {
    NMB_LOG_TRACE("decrypted using a1 in nmb_getValueForKey");
    return NMB_OK;
  } else {
    NMB_LOG_WARN("Failed to decrypt in nmb_getValueForKey using Key1");
  }
  if (keys.key2.empty()) {
    NMB_LOG_ERROR("key2 is empty");
    return NMB_ERROR;
  }
  if (engine.initialize(CE_ENCRYPTION_DEFAULT, keys.key2) &&
      engine.decrypt(stored, out) == CE_SUCCESS) {
    NMB_LOG_TRACE("decrypted using a2 in nmb_getValueForKey");
    return NMB_OK;
  }
  NMB_LOG_ERROR("Failed to decrypt in nmb_getValueForKey using Key2");
  NMB_LOG_INFO("Deleting record with fields domain:%s subDomain:%s key:%s", domain.c_str(),
               subDomain.c_str(), key.c_str());
  ref->database.nmd_deleteRecordWithFields(domain, subDomain, key);
  return NMB_UNDECRYPTABLE;
}

// The value of the first row of a listing.
struct FirstValue {
  // Tells a row whose value is null or empty, which counts as a success with empty text, from no
  // row at all, which gives NMB_NO_RECORD.
  bool found = false;
  std::string value;
};

// Row callback of nmd_listRecordsWithFields; context is the FirstValue passed along with it. Rows
// after the first are ignored. The text is copied, so nothing here depends on how long the row
// stays valid.
void TakeFirstValue(void* context, const nmbDataCells& row) {
  FirstValue* first = static_cast<FirstValue*>(context);
  if (first->found) return;
  first->found = true;
  if (row.value != nullptr) first->value = row.value;
}

// What one operation logs while it checks its arguments and its reference.
struct ArgumentChecks {
  Log_Level missingLevel;  // WARN or ERROR, for `missing`
  const char* missing;     // a pointer that the operation needs is null
  const char* emptyDomain;
  const char* emptySubDomain;
  const char* emptyKey;        // a key that was given is empty
  const char* emptyFieldName;  // null for an operation without a field name
  const char* calledWith;      // TRACE, with the reference
  const char* notInitialized;
};

// NMB_OK when ref, domain and subDomain are given, `othersMissing` is false
// (the caller's test of its own pointers), the texts are not empty and the
// reference has a database; otherwise NMB_INVALID_ARGUMENT or NMB_ERROR after
// the line that says why. `key` and `fieldName` may be null.
int CheckArguments(const ArgumentChecks& checks, bool othersMissing, NMBLibStruct* ref,
                   const char* domain, const char* subDomain, const char* key,
                   const char* fieldName = nullptr) {
  if (ref == nullptr || domain == nullptr || subDomain == nullptr || othersMissing) {
    if (checks.missingLevel == LOGGER_WARN) {
      NMB_LOG_WARN("%s", checks.missing);
    } else {
      NMB_LOG_ERROR("%s", checks.missing);
    }
    return NMB_INVALID_ARGUMENT;
  }
  const char* empty = nullptr;
  if (*domain == '\0') {
    empty = checks.emptyDomain;
  } else if (*subDomain == '\0') {
    empty = checks.emptySubDomain;
  } else if (key != nullptr && *key == '\0') {
    empty = checks.emptyKey;
  } else if (checks.emptyFieldName != nullptr && *fieldName == '\0') {
    empty = checks.emptyFieldName;
  }
  if (empty != nullptr) {
    NMB_LOG_WARN("%s", empty);
    return NMB_INVALID_ARGUMENT;
  }
  NMB_LOG_TRACE(checks.calledWith, static_cast<void*>(ref));
  if (!IsReady(ref)) {
    NMB_LOG_WARN("%s", checks.notInitialized);
    return NMB_ERROR;
  }
  return NMB_OK;
}

// What a database call logs when it is made a second time.
struct RetryLines {
  const char* retrying;  // before the second call
  const char* failed;    // the second call failed too; a "%d" in it takes the status
};

const RetryLines kListRetry = {
    "Initial call to nmd_getRecordsWithFields was a failure, retrying after recovery",
    "Retried call to nmd_getRecordsWithFields was a failure"};

// The status of `call`, made once more when _nmb_handle_NMDReturnedStatus
// recovered from its first status; `forget` runs before the second call and
// drops what the first one gathered.
template <typename Call, typename Forget>
NmdStatus CallWithRecovery(NMBLibStruct* ref, const RetryLines& lines, Call call, Forget forget) {
  NmdStatus status = call();
  if (!_nmb_handle_NMDReturnedStatus(ref, status)) return status;
  NMB_LOG_INFO("%s", lines.retrying);
  forget();
  status = call();
  if (status != NMD_OK) NMB_LOG_INFO(lines.failed, status);
  return status;
}

template <typename Call>
NmdStatus CallWithRecovery(NMBLibStruct* ref, const RetryLines& lines, Call call) {
  return CallWithRecovery(ref, lines, call, [] {});
}

int GetValueForKey(NMBLibStruct* ref, const char* domain, const char* subDomain, const char* key,
                   char** valueBuf, unsigned int* size, bool decrypt) {
  NMB_LOG_TRACE("Performing get value for Key ...in nmb_getValueForKey");
  static const ArgumentChecks kChecks = {
      LOGGER_WARN,
      "Invalid arguments in get value for key...in nmb_getValueForKey",
      "Invalid domain to getValForKey",
      "Invalid sub domain to getValForKey",
      "Invalid key to getValForKey",
      nullptr,
      "nmb_getValueForkey called with inRef=%p",
      "NMB db is not initialized, can not proceed for getValForKey"};
  const bool missing =
      key == nullptr || size == nullptr || (valueBuf != nullptr && *valueBuf == nullptr);
  if (int refused = CheckArguments(kChecks, missing, ref, domain, subDomain, key)) return refused;
  static const std::vector<std::string> kValueColumn = {"value"};
  FirstValue found;
  const std::string domainText = domain, subDomainText = subDomain, keyText = key;
  const NmdStatus status = CallWithRecovery(
      ref, kListRetry,
      [&] {
        return ref->database.nmd_listRecordsWithFields(kValueColumn, domainText, subDomainText,
                                                       keyText, TakeFirstValue, &found);
      },
      [&] { found = FirstValue(); });
  if (status != NMD_OK) {
    NMB_LOG_WARN("Failed in getting records for fields in nmb_getValueForKey with error as: %d",
                 status);
    return NMB_ERROR;
  }
  if (!found.found) {
    NMB_LOG_INFO("No Record found for the input fields in nmb_getValueForKey");
    return NMB_NO_RECORD;
  }
  std::string value = std::move(found.value);
  if (decrypt && !value.empty()) {
    std::string plain;
    int result = DecryptStoredValue(ref, domain, subDomain, key, value, plain);
    if (result != 0) return result;
    value = std::move(plain);
  }
  if (valueBuf == nullptr) {
    *size = static_cast<unsigned int>(value.size() + 1);
    NMB_LOG_INFO("returning size of value as:%d in nmb_getValueForKey", static_cast<int>(*size));
    return NMB_OK;
  }
  if (*size <= value.size()) {
    NMB_LOG_ERROR("Insufficient buffer size...in nmb_getValueForKey");
    *size = static_cast<unsigned int>(value.size() + 1);
    return NMB_BUFFER_TOO_SMALL;
  }
  std::strncpy(*valueBuf, value.c_str(), *size);
  NMB_LOG_INFO(
      "Successfully retreived value from nmb domain:%s subdomain:%s key:%s in nmb_getValueForKey",
      domain, subDomain, key);
  return NMB_OK;
}

int SetValueForKey(NMBLibStruct* ref, const char* domain, const char* subDomain, const char* key,
                   const char* value) {
  NMB_LOG_TRACE("Performing set value for key ...");
  static const ArgumentChecks kChecks = {
      LOGGER_ERROR,
      "Invalid arguments in set value for key...",
      "Invalid domain to setValForKey",
      "Invalid sub domain to setValForKey",
      "Invalid key to setValForKey",
      nullptr,
      "nmb_setValueForkey called with inRef=%p",
      "NMB db is not initialized, can not proceed for setValForKey"};
  if (int refused =
          CheckArguments(kChecks, key == nullptr || value == nullptr, ref, domain, subDomain, key))
    return refused;
  std::string stored;
  if (*value != '\0') {
    StoreKeys keys = CurrentKeys();
    const std::string* cipherKey = &keys.key1;
    if (cipherKey->empty()) {
      if (!keys.key2.empty()) {
        NMB_LOG_WARN("PrimaryKey is empty, trying Fallback Key");
        cipherKey = &keys.key2;
      } else {
        NMB_LOG_ERROR("key generated from MSIG cannot be null ");
        cipherKey = &keys.keyDefault;
      }
    }
    CryptEngine engine(CE_ENCRYPTION_DEFAULT, "");
    if (!engine.initialize(CE_ENCRYPTION_DEFAULT, *cipherKey)) {
      NMB_LOG_ERROR("Failed to initialize crypt Engine in nmb_setValueForKey");
      return NMB_ERROR;
    }
    if (engine.encrypt(value, stored) != CE_SUCCESS) {
      NMB_LOG_ERROR("failed to encrypt in nmb_setValueForKey");
      return NMB_ERROR;
    }
  }
  static const RetryLines kRetry = {
      "Initial call to nmd_setValueWithFields was a failure, retrying after recovery",
      "Retried call to nmd_setValueWithFields failed with error: %d"};
  const NmdStatus status = CallWithRecovery(ref, kRetry, [&] {
    return ref->database.nmd_setValueWithFields(domain, subDomain, key, stored);
  });
  if (status != NMD_OK) return NMB_ERROR;
  NMB_LOG_INFO(
      "Successfully updated nmb.db for fields domain:%s subdomain:%s key:%s in nmb_setValueForKey",
      domain, subDomain, key);
  return NMB_OK;
}

// The four texts of a row, in the order they are copied into a record.
struct FieldCopy {
  // Pointers to members: cell picks a text of the row and record the place it goes to, which lets
  // one loop in RecordListBuilder copy all four fields.
  const char* nmbDataCells::*cell;
  char* NMBData::*record;
  const char* failed;
  const char* copied;
};

const FieldCopy kFieldCopies[] = {
    {&nmbDataCells::domain, &NMBData::domain,
     "Failed in copying domain to recordData in nmb_getRecords",
     "Copied domain data at record index :%d in nmb_getRecords"},
    {&nmbDataCells::subDomain, &NMBData::subDomain,
     "Failed in copying subDomain to recordData in nmb_getRecords",
     "Copied subDomain data at record index :%d in nmb_getRecords"},
    {&nmbDataCells::key, &NMBData::key, "Failed in copying key to recordData in nmb_getRecords",
     "Copied key data at record index :%d in nmb_getRecords"},
    {&nmbDataCells::value, &NMBData::value,
     "Failed in copying value to recordData in nmb_getRecords",
     "Copied value data at record index :%d in nmb_getRecords"},
};

// A record list filled row by row from a listing: the rows' non-empty texts,
// ended by a null slot. A list that runs out of memory is freed and takes no
// more rows.
class RecordListBuilder {
 public:
  RecordListBuilder() = default;
  // Frees a list that was not released, for instance when the query fails or an exception passes
  // through. After release() there is nothing left to free.
  ~RecordListBuilder() { discard(); }
  RecordListBuilder(const RecordListBuilder&) = delete;
  RecordListBuilder& operator=(const RecordListBuilder&) = delete;

  static void Take(void* context, const nmbDataCells& row) {
    static_cast<RecordListBuilder*>(context)->add(row);
  }

  // Frees what was built; the builder starts afresh.
  void discard() {
    if (list != nullptr) {
      // A list with records goes through _nmb_freeRecordData, as a finished list does. An array
      // that was only reserved holds no records and is freed directly.
      if (count > 0) {
        _nmb_freeRecordData(&list);
      } else {
        std::free(list);
      }
    }
    list = nullptr;
    count = capacity = 0;
    // Clears the failure mark too, so code that discards because memory ran out must set failed
    // afterwards, as add and fail do.
    failed = false;
  }
  // Room for `count` records before the first row comes; without memory
  // the list grows as rows come.
  void reserve(size_t count) {
    // Works only while nothing is allocated. The extra slot is for the closing null: 20 records
    // reserve 21 slots.
    if (list == nullptr && count > 0) grow(count + 1);
  }
  bool outOfMemory() const { return failed; }
  size_t size() const { return count; }
  // The list, now the caller's (null when no row was taken).
  NMBData** release() {
    // size() has to be read before this call, because count is reset here.
    NMBData** built = list;
    list = nullptr;
    count = capacity = 0;
    return built;
  }

 private:
  // Appends one row as a record, growing the array first when the closing null would lose its
  // slot. With 16 slots, the 16th record finds 15 + 1 >= 16 and the array grows to 32.
  void add(const nmbDataCells& row) {
    // The callback returns nothing and cannot stop the listing, so the rows that follow a failure
    // are ignored.
    if (failed) return;
    // One slot more than the records for the null that ends the list.
    if (count + 1 >= capacity && !grow(capacity == 0 ? 16 : capacity * 2)) return fail();
    // The zeroed memory leaves the record's pointers null, so a text that is empty or absent in
    // the row, and is skipped below, reads as null.
    NMBData* record = static_cast<NMBData*>(std::calloc(1, sizeof(NMBData)));
    if (record == nullptr) return fail();
    // Listed before its texts are copied, so that discard() also reaches a record that is only
    // partly filled.
    list[count++] = record;
    for (const FieldCopy& field : kFieldCopies) {
      const char* cell = row.*field.cell;
      if (cell == nullptr || *cell == '\0') continue;
      // A member rather than a local, so its storage is reused from field to field and row to row.
      text.assign(cell);
      if (!_nmb_copyDataBuffer(&(record->*field.record), text)) {
        NMB_LOG_FATAL("%s", field.failed);
        discard();
        failed = true;
        return;
      }
      NMB_LOG_TRACE(field.copied, static_cast<int>(count - 1));
    }
  }
  bool grow(size_t more) {
    // With a null list realloc acts as malloc. On failure the old block stays valid and still
    // belongs to list, which is why list is changed only after the check.
    void* larger = std::realloc(list, more * sizeof(NMBData*));
    if (larger == nullptr) return false;
    list = static_cast<NMBData**>(larger);
    // Clears just the new slots, 16 to 31 when growing from 16 to 32. These zeros are what ends
    // the list, so more must be larger than capacity.
    std::memset(list + capacity, 0, (more - capacity) * sizeof(NMBData*));
    capacity = more;
    return true;
  }
  void fail() {
    NMB_LOG_FATAL("Failed in memory allocation to record list in nmb_getRecords");
    discard();
    failed = true;
  }

  NMBData** list = nullptr;
  size_t count = 0;
  size_t capacity = 0;
  bool failed = false;
  std::string text;
};

int GetRecordsForFields(NMBLibStruct* ref, const char* fieldName, const char* domain,
                        const char* subDomain, const char* key, NMBData*** out) {
  NMB_LOG_INFO("Performing nmb_getRecords...");
  static const ArgumentChecks kChecks = {
      LOGGER_ERROR,
      "Invalid arguments to nmb_getRecords...",
      "Invalid domain to nmb_getRecordsForFields",
      "Invalid subDomain to nmb_getRecordsForFields",
      "Invalid key to nmb_getRecordsForFields",
      "Invalid fieldname to nmb_getRecordsForFields",
      "nmb_getRecordsForFeilds called with inRef=%p",
      "NMB db is not initialized, can not proceed for nmb_getRecordsForFields"};
  if (int refused = CheckArguments(kChecks, out == nullptr || fieldName == nullptr, ref, domain,
                                   subDomain, key, fieldName))
    return refused;
  RecordListBuilder records;
  if (ref->records != nullptr) {
    // The list is made as long as the last one before that one is freed:
    // one large block asked for after many small ones were freed would have
    // the allocator merge them all first.
    size_t last = 0;
    while (ref->records[last] != nullptr) ++last;
    records.reserve(last);
    NMB_LOG_DEBUG("Freeing already allocated buffer to libref records in nmb_getRecords");
    _nmb_freeRecordData(&ref->records);
    ref->records = nullptr;
  }
  const std::vector<std::string> columns = {fieldName};
  const std::string domainText = domain, subDomainText = subDomain;
  const std::string keyText = key != nullptr ? key : "";
  const NmdStatus status = CallWithRecovery(
      ref, kListRetry,
      [&] {
        return ref->database.nmd_listRecordsWithFields(columns, domainText, subDomainText, keyText,
                                                       RecordListBuilder::Take, &records);
      },
      [&] { records.discard(); });
  if (status != NMD_OK) {
    NMB_LOG_WARN("Failed in getting records for fields in nmb_getRecords with error as : %d",
                 status);
    return NMB_ERROR;
  }
  if (records.outOfMemory()) return NMB_ERROR;
  if (records.size() == 0) {
    NMB_LOG_INFO("No Record found for the input fields in nmb_getRecords");
    return NMB_NO_RECORD;
  }
  const int count = static_cast<int>(records.size());
  NMBData** list = records.release();
  *out = list;
  ref->records = list;
  NMB_LOG_TRACE("Data provided successfully datacount:%d in nmb_getRecords", count);
  return NMB_OK;
}

int DeleteRecordForFields(NMBLibStruct* ref, const char* domain, const char* subDomain,
                          const char* key) {
  static const ArgumentChecks kChecks = {
      LOGGER_ERROR,
      "Invalid arguments to nmb_deleteRecordForFields...",
      "Invalid domain to nmb_deleteRecordForFields",
      "Invalid subDomain to nmb_deleteRecordForFields",
      "Invalid key to nmb_deleteRecordForFields",
      nullptr,
      "nmb_deleteRecordForFeilds called with inRef=%p",
      "NMB db is not initialized, can not proceed for nmb_deleteRecordForFields"};
  if (int refused = CheckArguments(kChecks, false, ref, domain, subDomain, key)) return refused;
  const std::string keyText = key != nullptr ? key : "";
  static const RetryLines kRetry = {
      "Initial call to nmd_deleteRecordWithFields was a failure, retrying after recovery",
      "Retried call to nmd_deleteRecordWithFields was a failure"};
  const NmdStatus status = CallWithRecovery(ref, kRetry, [&] {
    return ref->database.nmd_deleteRecordWithFields(domain, subDomain, keyText);
  });
  if (status != NMD_OK) {
    NMB_LOG_ERROR(
        "Failed in deleting records for fields in nmb_deleteRecordForFields with error as : %d",
        status);
    return NMB_DELETE_FAILED;
  }
  NMB_LOG_INFO(
      "Successfully deleted records in nmb.db for domain:%s subDomain:%s key:%s "
      "nmb_deleteRecordForFields",
      domain, subDomain, keyText.c_str());
  return NMB_OK;
}

}  // namespace

// Every export answers as for a failure when anything throws (memory).

struct NMBLibStruct* nmb_createLibRef(const char* dbPath) {
  try {
    prefstore::StoreLogSwitchOn();
    auto ref = std::make_unique<NMBLibStruct>();
    NMB_LOG_TRACE("new nmb ref created with ref=%p", static_cast<void*>(ref.get()));
    if (_nmb_getPrefsFilePathWithFallbacks(dbPath, ref->prefsFilePath) != NMB_OK) {
      NMB_LOG_ERROR("Failed to get pref file path...in nmb_createLibRef");
      return nullptr;
    }
    DeriveMissingKeys();
    if (ref->database.nmd_openSession(ref->prefsFilePath) != NMD_OK) {
      NMB_LOG_ERROR("Failed opening nmb database session in nmb_createLibRef");
      return nullptr;
    }
    NMB_LOG_TRACE("Successfully opened nmb session, db location:%s in nmb_createLibRef",
                  ref->prefsFilePath.c_str());
    return ref.release();
  } catch (...) {
    return nullptr;
  }
}

int nmb_freeLibRef(void** ref) {
  try {
    // Freeing nothing counts as success. Since *ref is set to null below, a second call with the
    // same variable ends here.
    if (ref == nullptr || *ref == nullptr) {
      NMB_LOG_INFO("Released NMB refrence successfully in nmb_freeLibRef");
      return NMB_OK;
    }
    NMBLibStruct* lib = static_cast<NMBLibStruct*>(*ref);
    // Closing comes before anything is freed. If it fails, the reference stays whole and *ref
    // still points to it, so the caller can try again.
    if (lib->database.nmd_closeSession() != NMD_OK) {
      NMB_LOG_ERROR("Failed in closing nmb db session, nmb can not be released in nmb_freeLibRef");
      return NMB_ERROR;
    }
    // Ends the life of the list last given out by nmb_getRecordsForFields.
    if (lib->records != nullptr) _nmb_freeRecordData(&lib->records);
    delete lib;
    *ref = nullptr;
    NMB_LOG_INFO("Released NMB refrence successfully in nmb_freeLibRef");
    return NMB_OK;
  } catch (...) {
    return NMB_ERROR;
  }
}

int nmb_getValueForKey(struct NMBLibStruct* ref, const char* domain, const char* subDomain,
                       const char* key, char** valueBuf, unsigned int* size, bool decrypt) {
  try {
    return GetValueForKey(ref, domain, subDomain, key, valueBuf, size, decrypt);
  } catch (...) {
    return NMB_ERROR;
  }
}

int nmb_setValueForKey(struct NMBLibStruct* ref, const char* domain, const char* subDomain,
                       const char* key, const char* value) {
  try {
    return SetValueForKey(ref, domain, subDomain, key, value);
  } catch (...) {
    return NMB_ERROR;
  }
}

int nmb_getRecordsForFields(struct NMBLibStruct* ref, const char* fieldName, const char* domain,
                            const char* subDomain, const char* key, NMBData*** out) {
  try {
    // If an exception ends the worker, the builder's destructor has already freed the partial list
    // by the time it is caught here.
    return GetRecordsForFields(ref, fieldName, domain, subDomain, key, out);
  } catch (...) {
    return NMB_ERROR;
  }
}

int nmb_deleteRecordForFields(struct NMBLibStruct* ref, const char* domain, const char* subDomain,
                              const char* key) {
  try {
    return DeleteRecordForFields(ref, domain, subDomain, key);
  } catch (...) {
    return NMB_ERROR;
  }
}

// Does nothing: sessions belong to the references, and nmb_freeLibRef closes them one by one.
void nmb_shutdown(void) {}
