#pragma once
// The keychain's items on the Secret Service: the two attributes that name an
// item, and the schema name that the items this library adds carry besides
// (as the attribute "xdg:schema"). Tests and benchmarks that use libsecret
// themselves build their schema from these names.
//
// Constant data: safe on any thread.

namespace platform {
namespace keychain {

inline constexpr const char* kSchemaName = "vorb.keychain.GenericPassword";
inline constexpr const char* kServiceAttribute = "service";
inline constexpr const char* kAccountAttribute = "account";

}  // namespace keychain
}  // namespace platform
