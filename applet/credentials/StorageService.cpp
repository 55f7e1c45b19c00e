#include "applet/credentials/StorageService.h"

#include "applet/credentials/StorageServiceImpl.h"

namespace StorageServiceNS {

using StorageServiceImplNS::StorageServiceImpl;

// Each call allocates a separate object, so each handle needs its own release.
void* StorageServiceCreateRef() { return StorageServiceImpl::GetInstance(); }

int StorageServiceSetValueForKeyInSubDomain(void* handle, const std::string& value,
                                            const std::string& key, const std::string& subDomain,
                                            StorageType_e type) {
  if (handle == nullptr) return StorageResult::kNullHandle;
  return static_cast<StorageServiceImpl*>(handle)->SetValueForKeyInSubDomain(value, key, subDomain,
                                                                             type);
}

int StorageServiceValueForKeyInSubDomain(void* handle, std::string& value, const std::string& key,
                                         const std::string& subDomain, StorageType_e type) {
  if (handle == nullptr) return StorageResult::kNullHandle;
  return static_cast<StorageServiceImpl*>(handle)->ValueForKeyInSubDomain(value, key, subDomain,
                                                                          type);
}

int StorageServiceRemoveKeyInSubDomain(void* handle, const std::string& key,
                                       const std::string& subDomain, StorageType_e type) {
  if (handle == nullptr) return StorageResult::kNullHandle;
  return static_cast<StorageServiceImpl*>(handle)->RemoveKeyInSubDomain(key, subDomain, type);
}

void StorageServiceReleaseRef(void** handle) {
  if (handle == nullptr) return;
  // ReleaseInstance needs the address of a typed pointer, hence the local. It sets that local to
  // null, which is then copied to the caller's slot, so a second release through the same slot
  // does nothing.
  auto* impl = static_cast<StorageServiceImpl*>(*handle);
  StorageServiceImpl::ReleaseInstance(&impl);
  *handle = impl;
}

}  // namespace StorageServiceNS
