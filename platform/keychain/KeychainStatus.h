#pragma once
// The statuses of the keychain's item operations (platform/keychain/Keychain.h).
// Callers compare against these names; the numbers are the ones stored
// credentials and their error records have always carried.
//
// Constant data: safe on any thread.

#include <cstdint>

namespace platform {
namespace keychain {

inline constexpr int32_t kSuccess = 0;
// No item matches the service and account.
inline constexpr int32_t kItemNotFound = -25300;
// An item with this service and account exists already; it was left as it was.
inline constexpr int32_t kDuplicateItem = -25299;
// No keychain to talk to: no session bus, nothing serving the Secret Service
// on it, no default collection, or no answer within the `keychain_timeout_ms`
// setting.
inline constexpr int32_t kNotAvailable = -25291;
// The collection holding the item is locked, or the keychain refused access.
// Nothing is ever unlocked or prompted for.
inline constexpr int32_t kLockedOrDenied = -25293;
// A service or account that is not UTF-8, or holds a NUL byte.
inline constexpr int32_t kBadParameter = -50;

}  // namespace keychain
}  // namespace platform
