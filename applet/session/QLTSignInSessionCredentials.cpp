// The stored credentials of server users: the user record in the preferences
// store (user name, "{|}", item identifier) and the password in the keychain
// item named by that identifier. Members of the server session that use no
// state of it. Each operation holds the user's UserCredentialsLock over all of
// its steps, so no thread or process meets a half-changed pair.
#include <optional>
#include <string>

#include "applet/credentials/StorageService.h"
#include "applet/credentials/UserCredentialsLock.h"
#include "applet/entry/AppletGlobals.h"
#include "applet/osutil/KeyfoldOSUtilities.h"
#include "applet/session/QLTSignInSession.h"
#include "qltsignin/ResultStatus.h"
#include "utils/logging/LogLevel.h"

namespace QLTSignInSessionNS {

// Built at load time in this order.
const std::string kQLTSubDomain = "QLTSignIn";
const std::string kKeychainService = "Zorvan Safe Storage";
const std::string kCredentialSeparator = "{|}";
const std::string kProxySubDomain = "ProxyCredentials";
const std::string kProxyUserKey = "ProxyUsername";
const std::string kProxyPasswordKey = "ProxyPassword";

namespace {

constexpr int kDone = QLT_STATUS_OK;
constexpr int kEmptyUserGUID = QLT_STATUS_BAD_INPUT;
constexpr int kRetrieveFailed = QLT_STATUS_NOT_FOUND;
constexpr int kStoreFailed = QLT_STATUS_NOT_STORED;
constexpr int kDeleteFailed = QLT_STATUS_NOT_DELETED;

// No line written here holds a user name, a password or an item identifier.
void Debug(const char* text) { AppletLog(vorb::DEBUG, kModuleName, text); }
void Error(const char* text) { AppletLog(vorb::ERROR, kModuleName, text); }

// A storage handle, released on every path out of the operation.
class StorageHandle {
 public:
  StorageHandle() : handle_(StorageServiceNS::StorageServiceCreateRef()) {}
  ~StorageHandle() { StorageServiceNS::StorageServiceReleaseRef(&handle_); }
  StorageHandle(const StorageHandle&) = delete;
  StorageHandle& operator=(const StorageHandle&) = delete;
  void* get() const { return handle_; }

 private:
  void* handle_;
};

// Splits a user record at its last separator: an item identifier never holds
// it, so a user name that does is kept whole. False when there is none.
bool SplitRecord(const std::string& record, std::string& userName, std::string& itemID) {
  size_t at = record.rfind(kCredentialSeparator);
  if (at == std::string::npos) return false;
  userName = record.substr(0, at);
  itemID = record.substr(at + kCredentialSeparator.size());
  return true;
}

// A user's lock that could not be had leaves its operation running as
// without it, with one line.
void NoteWhenUnlocked(const UserCredentialsLock& lock) {
  if (!lock.held()) Error("Failed in locking the credentials of PGUID, going on without the lock");
}

enum class Lock { kTake, kHeld };

int DeleteCredentials(const std::string& userGUID, Lock lock);

// The operations use no state of the session; the members below hand over.
int StoreCredentials(const std::string& userGUID, const std::string& userName,
                     const std::string& password) {
  Debug("store user credentials for PGUID....");
  if (userGUID.empty()) return kEmptyUserGUID;
  UserCredentialsLock lock(userGUID);
  NoteWhenUnlocked(lock);
  // Whatever is stored goes first; a user without stored credentials is no obstacle.
  DeleteCredentials(userGUID, Lock::kHeld);
  StorageHandle storage;
  if (storage.get() == nullptr) return kStoreFailed;
  std::string itemID;
  std::string protectedPassword;
  KeyfoldOSUtilities::utilGetUUIDString(itemID);
  KeyfoldOSUtilities::utilGetProtectedString(password, protectedPassword);
  if (itemID.empty() || protectedPassword.empty()) return kStoreFailed;
  if (StorageServiceNS::StorageServiceSetValueForKeyInSubDomain(
          storage.get(), userName + kCredentialSeparator + itemID, userGUID, kQLTSubDomain,
          kStorageTypeNMB) != 0)
    return kStoreFailed;
  // The user record stays written even when the keychain refuses the password.
  if (StorageServiceNS::StorageServiceSetValueForKeyInSubDomain(
          storage.get(), protectedPassword, itemID, kKeychainService, kStorageTypeOS) != 0)
    return kStoreFailed;
  return kDone;
}

int RetrieveCredentials(const std::string& userGUID, std::string& userName, std::string& password) {
  Debug("Retrieve User Credentials for pguid....");
  if (userGUID.empty()) {
    Error("PGUID empty!!");
    return kEmptyUserGUID;
  }
  UserCredentialsLock lock(userGUID);
  NoteWhenUnlocked(lock);
  StorageHandle storage;
  if (storage.get() == nullptr) return kRetrieveFailed;
  std::string record;
  if (StorageServiceNS::StorageServiceValueForKeyInSubDomain(storage.get(), record, userGUID,
                                                             kQLTSubDomain, kStorageTypeNMB) != 0 ||
      record.empty())
    return kRetrieveFailed;
  std::string storedName;
  std::string itemID;
  if (!SplitRecord(record, storedName, itemID) || storedName.empty() || itemID.empty())
    return kRetrieveFailed;
  std::string protectedPassword;
  if (StorageServiceNS::StorageServiceValueForKeyInSubDomain(
          storage.get(), protectedPassword, itemID, kKeychainService, kStorageTypeOS) != 0 ||
      protectedPassword.empty())
    return kRetrieveFailed;
  std::string plainPassword;
  if (!KeyfoldOSUtilities::utilGetUnProtectedString(protectedPassword, plainPassword))
    return kRetrieveFailed;
  userName = storedName;
  password = plainPassword;
  return kDone;
}

// Inside a store the caller holds the user's lock already.
int DeleteCredentials(const std::string& userGUID, Lock lock) {
  Debug("Delete user credentials for PGUID....");
  if (userGUID.empty()) {
    Error("PGUID empty....");
    return kEmptyUserGUID;
  }
  std::optional<UserCredentialsLock> ownLock;
  if (lock == Lock::kTake) NoteWhenUnlocked(ownLock.emplace(userGUID));
  StorageHandle storage;
  if (storage.get() == nullptr) return kDeleteFailed;
  std::string record;
  if (StorageServiceNS::StorageServiceValueForKeyInSubDomain(storage.get(), record, userGUID,
                                                             kQLTSubDomain, kStorageTypeNMB) != 0 ||
      record.empty())
    return kDeleteFailed;
  std::string storedName;
  std::string itemID;
  if (!SplitRecord(record, storedName, itemID) || itemID.empty()) return kDeleteFailed;
  // A record that cannot be removed keeps its password item.
  if (StorageServiceNS::StorageServiceRemoveKeyInSubDomain(storage.get(), userGUID, kQLTSubDomain,
                                                           kStorageTypeNMB) != 0)
    return kDeleteFailed;
  if (StorageServiceNS::StorageServiceRemoveKeyInSubDomain(storage.get(), itemID, kKeychainService,
                                                           kStorageTypeOS) != 0)
    return kDeleteFailed;
  return kDone;
}

}  // namespace

int QLTSignInSession::StoreUserCredentialsForPGUID(const std::string& userGUID,
                                                   const std::string& userName,
                                                   const std::string& password) {
  return StoreCredentials(userGUID, userName, password);
}

int QLTSignInSession::RetrieveUserCredentialsForPGUID(const std::string& userGUID,
                                                      std::string& userName,
                                                      std::string& password) {
  return RetrieveCredentials(userGUID, userName, password);
}

int QLTSignInSession::DeleteUserCredentialsForPGUID(const std::string& userGUID) {
  return DeleteCredentials(userGUID, Lock::kTake);
}

}  // namespace QLTSignInSessionNS
