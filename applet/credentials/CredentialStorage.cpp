#include "applet/credentials/CredentialStorage.h"

#include "applet/credentials/NMBCredentialStorage.h"
#include "applet/credentials/OSCredentialStorage.h"

CredentialStorage* CredentialStorage::sOSCredentialStorageObj = nullptr;
CredentialStorage* CredentialStorage::sNMBCredentialStorageObj = nullptr;

CredentialStorage::~CredentialStorage() = default;

CredentialStorage* CredentialStorage::GetInstance(StorageType_e type) {
  switch (type) {
    case kStorageTypeOS:
      if (sOSCredentialStorageObj == nullptr) sOSCredentialStorageObj = new OSCredentialStorage();
      return sOSCredentialStorageObj;
    case kStorageTypeNMB:
      if (sNMBCredentialStorageObj == nullptr)
        sNMBCredentialStorageObj = new NMBCredentialStorage();
      return sNMBCredentialStorageObj;
  }
  return nullptr;
}

void CredentialStorage::ReleaseInstance() {
  // Deleting null does nothing, so this works when only one store, or neither, was made. Without
  // the reset to null, GetInstance would go on returning a destroyed object.
  delete sOSCredentialStorageObj;
  sOSCredentialStorageObj = nullptr;
  delete sNMBCredentialStorageObj;
  sNMBCredentialStorageObj = nullptr;
}
