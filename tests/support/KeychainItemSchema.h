#pragma once
// The library's keychain item schema (platform/keychain/KeychainItemSchema.h)
// as a libsecret schema, for tests and benchmarks that use libsecret
// themselves: link `vorb_keyring`. The schema lives for the process; any
// thread may use it.

#include <libsecret/secret.h>

namespace vorbtest {

const SecretSchema* LibraryItemSchema();

}  // namespace vorbtest
