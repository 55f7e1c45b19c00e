#pragma once
// CredentialStorage: one credential store, addressed by value, key and
// sub-domain, with its two stores as lazily made singletons:
// OSCredentialStorage (the keychain, kStorageTypeOS) and NMBCredentialStorage
// (the preferences store, kStorageTypeNMB). Results are StorageResult codes.
//
// The singletons hold no state; GetInstance makes them on first request and
// ReleaseInstance destroys both (each handle release does, and the next
// request makes them again). Neither is locked: callers use them from one
// thread at a time (the command processor's lock).

#include <string>

#include "applet/credentials/StorageType_e.h"

class CredentialStorage {
 public:
  CredentialStorage() = default;
  CredentialStorage(const CredentialStorage&) = delete;
  CredentialStorage& operator=(const CredentialStorage&) = delete;

  virtual int SetValueForKeyInSubDomain(const std::string& value, const std::string& key,
                                        const std::string& subDomain) = 0;
  // `value` is written only on success.
  virtual int ValueForKeyInSubDomain(std::string& value, const std::string& key,
                                     const std::string& subDomain) = 0;
  virtual int RemoveKeyInSubDomain(const std::string& key, const std::string& subDomain) = 0;
  virtual ~CredentialStorage();

  // The store of `type`; null for a type that has none.
  static CredentialStorage* GetInstance(StorageType_e type);
  // Destroys the keychain singleton, then the store singleton.
  static void ReleaseInstance();

  static CredentialStorage* sOSCredentialStorageObj;
  static CredentialStorage* sNMBCredentialStorageObj;
};
