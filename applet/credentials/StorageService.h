#pragma once
// StorageServiceNS: the storage service as plain functions on an opaque
// handle, which is what the sign-in session calls. A handle is made by
// StorageServiceCreateRef, used for one to three operations and released by
// StorageServiceReleaseRef within one operation of its caller. Results are
// StorageResult codes: kNullHandle for a null handle (nothing else happens),
// else the store's result. With kStorageTypeOS the sub-domain is the
// keychain service and the key its account.
//
// One thread uses a handle (the command processor's lock).

#include <string>

#include "applet/credentials/StorageType_e.h"

namespace StorageServiceNS {

// A new handle (a StorageServiceImplNS::StorageServiceImpl).
void* StorageServiceCreateRef();
int StorageServiceSetValueForKeyInSubDomain(void* handle, const std::string& value,
                                            const std::string& key, const std::string& subDomain,
                                            StorageType_e type);
// `value` is written only on success.
int StorageServiceValueForKeyInSubDomain(void* handle, std::string& value, const std::string& key,
                                         const std::string& subDomain, StorageType_e type);
int StorageServiceRemoveKeyInSubDomain(void* handle, const std::string& key,
                                       const std::string& subDomain, StorageType_e type);
// Releases the handle and sets *handle to null; a null slot or handle is ignored.
void StorageServiceReleaseRef(void** handle);

}  // namespace StorageServiceNS
