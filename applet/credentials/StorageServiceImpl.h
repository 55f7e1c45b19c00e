#pragma once
// StorageServiceImplNS::StorageServiceImpl: the object behind a storage
// handle (StorageService.h). It forwards each operation to the credential
// store of the requested type (CredentialStorage); a type without a store is
// kFailed and touches nothing. No fields; made with GetInstance, released
// with ReleaseInstance, which also drops the store singletons. One thread
// uses an object (the command processor's lock).

#include <string>

#include "applet/credentials/StorageType_e.h"

namespace StorageServiceImplNS {

class StorageServiceImpl {
 public:
  StorageServiceImpl() = default;
  StorageServiceImpl(const StorageServiceImpl&) = delete;
  StorageServiceImpl& operator=(const StorageServiceImpl&) = delete;
  virtual ~StorageServiceImpl();

  static StorageServiceImpl* GetInstance();
  // When the slot and the object are not null: the store singletons, then
  // the object go, and *slot becomes null. Else nothing.
  static void ReleaseInstance(StorageServiceImpl** slot);

  int SetValueForKeyInSubDomain(const std::string& value, const std::string& key,
                                const std::string& subDomain, StorageType_e type);
  int ValueForKeyInSubDomain(std::string& value, const std::string& key,
                             const std::string& subDomain, StorageType_e type);
  int RemoveKeyInSubDomain(const std::string& key, const std::string& subDomain,
                           StorageType_e type);
};

}  // namespace StorageServiceImplNS
