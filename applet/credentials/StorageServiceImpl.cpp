#include "applet/credentials/StorageServiceImpl.h"

#include "applet/credentials/CredentialStorage.h"

namespace StorageServiceImplNS {

StorageServiceImpl::~StorageServiceImpl() = default;

StorageServiceImpl* StorageServiceImpl::GetInstance() { return new StorageServiceImpl(); }

void StorageServiceImpl::ReleaseInstance(StorageServiceImpl** slot) {
  if (slot == nullptr || *slot == nullptr) return;
  // A store pointer obtained earlier dangles after this, so no storage operation may be running on
  // any handle at this point.
  CredentialStorage::ReleaseInstance();
  delete *slot;
  *slot = nullptr;
}

int StorageServiceImpl::SetValueForKeyInSubDomain(const std::string& value, const std::string& key,
                                                  const std::string& subDomain,
                                                  StorageType_e type) {
  CredentialStorage* storage = CredentialStorage::GetInstance(type);
  if (storage == nullptr) return StorageResult::kFailed;
  return storage->SetValueForKeyInSubDomain(value, key, subDomain);
}

int StorageServiceImpl::ValueForKeyInSubDomain(std::string& value, const std::string& key,
                                               const std::string& subDomain, StorageType_e type) {
  CredentialStorage* storage = CredentialStorage::GetInstance(type);
  if (storage == nullptr) return StorageResult::kFailed;
  return storage->ValueForKeyInSubDomain(value, key, subDomain);
}

int StorageServiceImpl::RemoveKeyInSubDomain(const std::string& key, const std::string& subDomain,
                                             StorageType_e type) {
  CredentialStorage* storage = CredentialStorage::GetInstance(type);
  if (storage == nullptr) return StorageResult::kFailed;
  return storage->RemoveKeyInSubDomain(key, subDomain);
}

}  // namespace StorageServiceImplNS
