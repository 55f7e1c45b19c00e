#include "applet/credentials/OSCredentialStorage.h"

#include "applet/osutil/KeyfoldOSUtilities.h"

OSCredentialStorage::~OSCredentialStorage() = default;

int OSCredentialStorage::SetValueForKeyInSubDomain(const std::string& value, const std::string& key,
                                                   const std::string& subDomain) {
  if (value.empty() || key.empty() || subDomain.empty()) return StorageResult::kEmptyArgument;
  return KeyfoldOSUtilities::utilSaveProtectedStringInOSCred(value, key, subDomain)
             ? StorageResult::kSuccess
             : StorageResult::kFailed;
}

int OSCredentialStorage::ValueForKeyInSubDomain(std::string& value, const std::string& key,
                                                const std::string& subDomain) {
  if (key.empty() || subDomain.empty()) return StorageResult::kEmptyArgument;
  return KeyfoldOSUtilities::utilGetProtectedStringInOSCred(value, key, subDomain)
             ? StorageResult::kSuccess
             : StorageResult::kFailed;
}

int OSCredentialStorage::RemoveKeyInSubDomain(const std::string& key,
                                              const std::string& subDomain) {
  if (subDomain.empty() || key.empty()) return StorageResult::kEmptyArgument;
  return KeyfoldOSUtilities::utilRemoveProtectedStringInOSCred(key, subDomain)
             ? StorageResult::kSuccess
             : StorageResult::kFailed;
}
