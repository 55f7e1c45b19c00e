#pragma once
// StorageType_e: which credential store an operation of the storage service
// addresses, and the results every storage operation gives.

enum StorageType_e : int {
  // The applet's records in the encrypted preferences store.
  kStorageTypeNMB = 0,
  // Generic-password items of the user's keychain.
  kStorageTypeOS = 1,
};

namespace StorageResult {
inline constexpr int kSuccess = 0;
// The handle functions' null handle.
inline constexpr int kNullHandle = 1;
// An argument that must not be empty is empty (keychain only).
inline constexpr int kEmptyArgument = 2;
// The store or the keychain refused or failed the operation, the store could
// not be opened, or the type has no store.
inline constexpr int kFailed = 3;
}  // namespace StorageResult
